/*
 * Turns a RapidJSON parse error code and byte offset into the name and the several-line message a
 * document keeps in errorText after a failed parse. ParseErrorText puts ParseErrorName's result on
 * its code line, so the literals chosen by the switch appear verbatim in the message.
 */
#include "json/ParseErrorText.h"

#include "json/JsonParse.h"

// Each listed code maps to one fixed literal; a code that no case lists falls out of the switch
// and gets the empty name from the final return.
const char* ParseErrorName(rapidjson::ParseErrorCode code) {
    switch (code) {
    case rapidjson::kParseErrorNone:
        return "ParseErrorNone";
    case rapidjson::kParseErrorDocumentEmpty:
        return "";
    case rapidjson::kParseErrorDocumentRootNotSingular:
        return "ParseErrorDocumentRootNotSingular";
    case rapidjson::kParseErrorValueInvalid:
        return "ParseErrorValueInvalid";
    case rapidjson::kParseErrorObjectMissName:
        return "kParseErrorObjectMissName";
    case rapidjson::kParseErrorObjectMissColon:
        return "kParseErrorObjectMissColon";
    case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket:
        return "ParseErrorObjectMissCommaOrCurlyBracket";
    case rapidjson::kParseErrorArrayMissCommaOrSquareBracket:
        return "ParseErrorArrayMissCommaOrSquareBracket";
    case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex:
        return "ParseErrorStringUnicodeEscapeInvalidHex";
    case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
        return "ParseErrorStringUnicodeSurrogateInvalid";
    case rapidjson::kParseErrorStringEscapeInvalid:
        return "ParseErrorStringEscapeInvalid";
    case rapidjson::kParseErrorStringMissQuotationMark:
        return "ParseErrorStringMissQuotationMark";
    case rapidjson::kParseErrorStringInvalidEncoding:
        return "ParseErrorStringInvalidEncoding";
    case rapidjson::kParseErrorNumberTooBig:
        return "ParseErrorNumberTooBig";
    case rapidjson::kParseErrorNumberMissFraction:
        return "ParseErrorNumberMissFraction";
    case rapidjson::kParseErrorNumberMissExponent:
        return "ParseErrorNumberMissExponent";
    case rapidjson::kParseErrorTermination:
        return "ParseErrorTermination";
    case rapidjson::kParseErrorUnspecificSyntaxError:
        return "ParseErrorUnspecificSyntaxError";
    }
    return "";
}

CStringUTF8 ParseErrorText(rapidjson::ParseErrorCode code, size_t offset) {
    CStringUTF8 text;
    // The offset is narrowed to int to match %d: for example kParseErrorValueInvalid at byte 12
    // gives the lines "JSON 構文エラー", "code:ParseErrorValueInvalid" and "offset:12".
    text.Format("JSON 構文エラー\ncode:%s\noffset:%d", ParseErrorName(code),
                static_cast<int>(offset));
    // Added for every termination code; the number in the line comes from kJsonDepthLimit, not a
    // literal.
    if (code == rapidjson::kParseErrorTermination) {
        text += CStringUTF8("\ndepth:more than %d levels", kJsonDepthLimit).GetData();
    }
    return text;
}
