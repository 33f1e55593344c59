// Deeply nested documents: up to the depth limit they parse, build, write and merge; past
// it (a hundred thousand levels included) they are refused like any text that does not
// parse, without exhausting the stack.
#include "JsonTestSupport.h"

#include "json/JsonParse.h"
#include "json/ProfileJsonArray.h"
#include "json/ProfileJsonMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>

namespace {

enum class Shape {
    objects,  // {"a":{"a":...{"a":1}}}
    arrays,   // {"a":[[...[1]]]}
    mixed,    // {"a":[{"a":[...]}]}
    siblings, // {"a":<one level short of the limit>,"b":<as deep as asked>}
};

// `depth` levels of objects and arrays, the root an object and 1 at the bottom. Without
// `closed` the text stops after the last opening bracket.
std::string Nested(Shape shape, int depth, bool closed = true) {
    std::string open;
    std::string close;
    for (int level = 1; level <= depth; ++level) {
        const bool object =
            level == 1 || shape == Shape::objects || (shape == Shape::mixed && level % 2 == 1);
        open += object ? "{\"a\":" : "[";
        close += object ? '}' : ']';
    }
    std::reverse(close.begin(), close.end());
    return closed ? open + "1" + close : open;
}

std::string Text(Shape shape, int depth, bool closed) {
    if (shape != Shape::siblings) {
        return Nested(shape, depth, closed);
    }
    // Both members start one level down: the first reaches exactly the limit and closes
    // again before the second goes deeper.
    const std::string first = Nested(Shape::mixed, kJsonDepthLimit - 1);
    const std::string second = Nested(Shape::arrays, depth - 1, closed);
    return "{\"a\":" + first + ",\"b\":" + second + (closed ? "}" : "");
}

// Where the text first opens a bracket beyond the limit; npos when it never does. The
// generated texts hold no brackets inside strings.
size_t FirstBracketTooDeep(const std::string& text) {
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '{' || text[i] == '[') {
            if (++depth > kJsonDepthLimit) {
                return i;
            }
        } else if (text[i] == '}' || text[i] == ']') {
            --depth;
        }
    }
    return std::string::npos;
}

int TreeDepth(IProfileJson& node) {
    int deepest = 0;
    if (auto* object = dynamic_cast<IProfileJsonObject*>(&node)) {
        for (int32_t i = 0; i < object->GetChildCount(); ++i) {
            deepest = std::max(deepest, TreeDepth(*object->GetChild(i)));
        }
        return deepest + 1;
    }
    if (auto* array = dynamic_cast<IProfileJsonArray*>(&node)) {
        for (int32_t i = 0; i < array->GetChildCount(); ++i) {
            deepest = std::max(deepest, TreeDepth(*array->GetChild(i)));
        }
        return deepest + 1;
    }
    return 0;
}

size_t DeepestIndentation(const std::string& written) {
    size_t deepest = 0;
    size_t lineStart = 0;
    while (lineStart < written.size()) {
        const size_t end = std::min(written.find('\n', lineStart), written.size());
        const size_t text = written.find_first_not_of(' ', lineStart);
        deepest = std::max(deepest, std::min(text, end) - lineStart);
        lineStart = end + 1;
    }
    return deepest;
}

struct DeepCase {
    const char* name;
    Shape shape;
    int depth;
    bool closed = true;
};

void PrintTo(const DeepCase& c, std::ostream* out) {
    *out << c.name;
}

enum class Reading { parse, load };

class DeepDocument : public testing::TestWithParam<std::tuple<DeepCase, Reading>> {
protected:
    // Reads `text` the chosen way into `document`.
    void Read(CProfileJsonDocument& document, const std::string& text) {
        if (std::get<Reading>(GetParam()) == Reading::parse) {
            document.Parse(CStringUTF8(text));
            return;
        }
        WriteFileBytes(m_folder.Path() / "SystemInfo.json", text);
        ASSERT_TRUE(document.Load(FilePath()));
    }
    CStringUTF8 FilePath() const { return CStringUTF8(m_folder.Text("SystemInfo.json")); }

    CScratchFolder m_folder;
};

TEST_P(DeepDocument, ParsesUpToTheLimitAndIsRefusedBeyond) {
    const DeepCase& c = std::get<DeepCase>(GetParam());
    const std::string text = Text(c.shape, c.depth, c.closed);
    const size_t tooDeep = FirstBracketTooDeep(text);

    CProfileJsonDocument document;
    ASSERT_NO_FATAL_FAILURE(Read(document, text));
    if (c.depth <= kJsonDepthLimit) {
        ASSERT_EQ(tooDeep, std::string::npos);
        ASSERT_FALSE(document.error) << document.errorText.GetData();
        ASSERT_NE(document.root, nullptr);
        EXPECT_EQ(TreeDepth(*document.root), c.depth);
        // Four spaces per level, the bottom value inside the deepest level.
        const std::string written = WrittenText(*document.root);
        EXPECT_EQ(DeepestIndentation(written), static_cast<size_t>(4 * c.depth));
        const auto reread = ParsedDocument(written);
        ASSERT_FALSE(reread->error) << reread->errorText.GetData();
        EXPECT_EQ(WrittenText(*reread->root), written);
        return;
    }
    ASSERT_NE(tooDeep, std::string::npos);
    EXPECT_TRUE(document.error);
    CStringUTF8 expected;
    expected.Format("JSON 構文エラー\ncode:ParseErrorTermination\noffset:%d\n"
                    "depth:more than %d levels",
                    static_cast<int>(tooDeep), kJsonDepthLimit);
    EXPECT_STREQ(document.errorText.GetData(), expected.GetData());
    EXPECT_EQ(document.root, nullptr);
    EXPECT_EQ(document.GetRootMember("a"), nullptr);
    // Nothing to save: a file read stays as it was, and none is made.
    EXPECT_FALSE(document.Save(FilePath()));
    if (std::get<Reading>(GetParam()) == Reading::load) {
        EXPECT_TRUE(ReadFileBytes(m_folder.Path() / "SystemInfo.json") == text);
    } else {
        EXPECT_FALSE(std::filesystem::exists(m_folder.Path() / "SystemInfo.json"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DeepDocument,
    testing::Combine(
        testing::Values(DeepCase{"ObjectsAtTheLimit", Shape::objects, kJsonDepthLimit},
                        DeepCase{"ObjectsOneDeeper", Shape::objects, kJsonDepthLimit + 1},
                        DeepCase{"ArraysAtTheLimit", Shape::arrays, kJsonDepthLimit},
                        DeepCase{"ArraysOneDeeper", Shape::arrays, kJsonDepthLimit + 1},
                        DeepCase{"MixedAtTheLimit", Shape::mixed, kJsonDepthLimit},
                        DeepCase{"MixedOneDeeper", Shape::mixed, kJsonDepthLimit + 1},
                        DeepCase{"SiblingsAtTheLimit", Shape::siblings, kJsonDepthLimit},
                        DeepCase{"SiblingsOneDeeper", Shape::siblings, kJsonDepthLimit + 1},
                        DeepCase{"Objects100000", Shape::objects, 100000},
                        DeepCase{"Arrays100000", Shape::arrays, 100000},
                        DeepCase{"Mixed100000Unclosed", Shape::mixed, 100000, false}),
        testing::Values(Reading::parse, Reading::load)),
    [](const auto& info) {
        return std::string(std::get<DeepCase>(info.param).name) +
               (std::get<Reading>(info.param) == Reading::parse ? "Parsed" : "Loaded");
    });

// The update merges the package's systemInfo.json into the installed one, root into root:
// two documents at the limit, whose kinds differ on the way down, give one that still
// parses after it is saved.
TEST(DeepMerge, OfTwoTreesAtTheLimitStaysWithinIt) {
    const auto target =
        ParsedDocument("{\"a\":" + Nested(Shape::objects, kJsonDepthLimit - 1) +
                       ",\"b\":" + Nested(Shape::arrays, kJsonDepthLimit - 1) + "}");
    const auto source =
        ParsedDocument("{\"a\":" + Nested(Shape::mixed, kJsonDepthLimit - 1) +
                       ",\"c\":" + Nested(Shape::objects, kJsonDepthLimit - 1) + "}");
    ASSERT_FALSE(target->error) << target->errorText.GetData();
    ASSERT_FALSE(source->error) << source->errorText.GetData();

    MergeObject(source->root.get(), target->root.get());
    EXPECT_EQ(TreeDepth(*target->root), kJsonDepthLimit);
    // "a" took the source's shape below its root, "b" stayed, "c" was added.
    const auto expected =
        ParsedDocument("{\"a\":" + Nested(Shape::mixed, kJsonDepthLimit - 1) +
                       ",\"b\":" + Nested(Shape::arrays, kJsonDepthLimit - 1) +
                       ",\"c\":" + Nested(Shape::objects, kJsonDepthLimit - 1) + "}");
    ASSERT_FALSE(expected->error) << expected->errorText.GetData();
    const std::string written = WrittenText(*target->root);
    EXPECT_EQ(written, WrittenText(*expected->root));
    const auto reread = ParsedDocument(written);
    EXPECT_FALSE(reread->error) << reread->errorText.GetData();
}

} // namespace
