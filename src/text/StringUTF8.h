// The one string type of the program: UTF-8 bytes with character-aware operations,
// conversions to UTF-16 for Windows calls, printf-style formatting and number parsing.
//
// CStringBase owns the data and declares every operation; CStringUTF8 supplies the
// UTF-8 pieces (character length, width class, conversions). The order of the virtual
// operations below is part of the type's contract and must not change.
//
// Positions, counts and results are 32-bit; -1 means "not found" or "not yet known".
// A string is not thread-safe, not even for reading: readers fill the caches.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class CStringBase {
public:
    CStringBase();
    CStringBase(const CStringBase& other);
    CStringBase& operator=(const CStringBase& other);
    // Takes the text and its caches; `other` is left empty.
    CStringBase(CStringBase&& other) noexcept;
    CStringBase& operator=(CStringBase&& other) noexcept;
    // Deliberately not virtual: a CStringBase is never deleted through a base pointer.
    ~CStringBase();

    // --- virtual operations, in table order ---------------------------------------
    virtual void ResetCache();
    // Appends the bytes before the first NUL; keeps a complete index cache complete.
    virtual void AppendRaw(std::string s);
    // printf-style; throws std::invalid_argument for a format the formatter rejects.
    virtual std::string FormatV(const char* format, va_list args);
    virtual int32_t AlwaysTrue(int32_t ignored);
    // Character-stepped search from a byte offset; a negative start throws out_of_range.
    virtual int32_t FindFrom(std::string needle, int32_t start);
    virtual void ReplaceChar(char from, char to);
    virtual void ReplaceAll(std::string from, std::string to);
    virtual void ReplaceRange(int32_t pos, int32_t count, std::string text);
    virtual bool ReplaceFirst(std::string from, std::string to);
    virtual std::string MakeUpper();
    virtual std::string MakeLower();
    virtual void TruncateToWidth(uint32_t columns);
    virtual int32_t GetByteOffset(int32_t charIndex);
    virtual int32_t GetCharByteLength(char leadByte);
    virtual int32_t IsWideChar(std::string ch);
    virtual bool IsEmpty();
    virtual std::string ToStdString();
    virtual void Clear();
    virtual void Erase(int32_t pos, int32_t count);
    virtual const char* GetData();
    virtual char GetByteAt(int32_t index);
    virtual int32_t GetLength();
    virtual int32_t GetWidth();
    virtual int32_t GetByteLength();
    virtual int32_t Find(std::string needle);
    virtual int32_t Find(const char* needle);
    virtual int32_t Find(char byte);
    virtual int32_t ReverseFind(std::string needle);
    virtual int32_t ReverseFind(const char* needle);
    virtual int32_t ReverseFind(char byte);
    virtual int64_t ToInt64(int32_t base);
    virtual int32_t ToInt(int32_t base);
    virtual int32_t ToLong(int32_t base);
    virtual float ToFloat();
    virtual double ToDouble();
    virtual bool ToBool();
    virtual void Insert(int32_t pos, const char* text);
    virtual const char* GetText();
    // The pointer stays valid until the next GetWideText/GetWideString, an assignment or
    // destruction.
    virtual const wchar_t* GetWideText();
    virtual const char* GetString();
    virtual const wchar_t* GetWideString();
    virtual std::string GetAt(int32_t charIndex);
    virtual CStringBase& Assign(std::string s);
    virtual CStringBase& Assign(const char* s);
    virtual CStringBase& operator=(const char* s);
    virtual CStringBase& Assign(char byte);
    virtual CStringBase& Append(std::string s);
    virtual CStringBase& Append(const char* s);
    virtual CStringBase& operator+=(const char* s);
    virtual CStringBase& AppendChar(char byte);
    virtual bool Equals(std::string s);
    virtual bool Equals(const char* s);
    virtual bool operator==(const char* s);
    virtual bool NotEquals(std::string s);
    virtual bool NotEquals(const char* s);
    virtual bool operator!=(const char* s);
    virtual std::string Concat(std::string s);
    virtual std::string Concat(const char* s);
    virtual std::string operator+(const char* s);
    virtual std::string Concat(char byte);
    virtual std::wstring ToWide();
    virtual std::string ToAnsi();
    virtual std::string ToNarrow();
    virtual std::wstring ToUtf16();
    virtual std::string FromWide(std::wstring wide);
    virtual void OnChanged();
    virtual std::string GetCharBytes(int32_t charIndex);
    virtual std::pair<int32_t, int32_t> GetCounts();

protected:
    explicit CStringBase(std::string text);

    // What the character operations and GetWideText derive from the text. Most strings
    // never ask for any of it (names, keys, paths held in indexes), so it lives apart and
    // is allocated on first use: a string is then the size of its text's std::string plus
    // two pointers.
    struct CCaches {
        std::wstring wide;
        // Complete or empty: entry k is the byte offset where character k starts. The
        // keys are always 0..n-1, so a vector holds the index-to-offset map exactly.
        std::vector<int32_t> charOffsets;
        int32_t charCount = -1;
        int32_t columnCount = -1;

        // Whether anything is cached, so that a copy can leave it out.
        bool HoldsAnything() const {
            return !wide.empty() || !charOffsets.empty() || charCount != -1;
        }
    };

    std::string m_text;
    // Null stands for an empty wide text, an empty index cache and both counts -1.
    std::unique_ptr<CCaches> m_caches;

    CCaches& Caches();

private:
    void BuildIndexCache();
    // The index cache, built first when it is empty.
    const std::vector<int32_t>& IndexCache();
    void CopyCachesFrom(const CStringBase& other);
    void TakeFrom(CStringBase& other) noexcept;
    void ReplaceAt(int32_t pos, int32_t count, const std::string& text);
};

class CStringUTF8 : public CStringBase {
public:
    CStringUTF8();
    CStringUTF8(const char* text);
    CStringUTF8(const std::string& text);
    CStringUTF8(const wchar_t* wide);
    explicit CStringUTF8(char byte);
    // Formatted construction: a format followed by at least one printf argument. A C
    // variadic constructor would make CStringUTF8(text) ambiguous with the plain one
    // above, so this form only exists with arguments and a lone text is never a format.
    template <typename... Args>
    requires(sizeof...(Args) > 0) CStringUTF8(const char* format, Args... args) {
        static_assert((std::is_scalar_v<Args> && ...),
                      "printf arguments must be numbers or pointers (use GetText())");
        AssignFormatted(format, args...);
    }
    CStringUTF8(const CStringUTF8& other) = default;
    CStringUTF8& operator=(const CStringUTF8& other) = default;
    CStringUTF8(CStringUTF8&& other) noexcept = default;
    CStringUTF8& operator=(CStringUTF8&& other) noexcept = default;
    using CStringBase::operator=;

    int32_t GetCharByteLength(char leadByte) override;
    int32_t IsWideChar(std::string ch) override;
    std::wstring ToWide() override;
    std::string ToAnsi() override;
    std::wstring ToUtf16() override;
    std::string FromWide(std::wstring wide) override;

    // Sets the text from a format and returns a copy of the result.
    CStringUTF8 Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    CStringUTF8 CharAt(int32_t charIndex);
    // Hides the base's operator+, which gives a std::string. The form with a const char*
    // is the free function below: a member with that parameter would try to override the
    // base's virtual one with another return type.
    CStringUTF8 operator+(CStringUTF8 other);
    CStringUTF8 GetFileName();

private:
    void AssignFormatted(const char* format, ...);
};

// Byte-wise unsigned ordering; the ordering of every map keyed by CStringUTF8.
bool operator<(const CStringUTF8& a, const CStringUTF8& b);

// A copy of the string with the text appended (operator+=); the string is unchanged. No
// separator is put in between: a path is joined as folder-with-backslash + name.
CStringUTF8 operator+(CStringUTF8 s, const char* text);

// Path helpers. Both may change their argument and return a copy of it as it then is.
CStringUTF8 AddTrailingBackslash(CStringUTF8& path);
CStringUTF8 RemoveTrailingBackslash(CStringUTF8& path);
