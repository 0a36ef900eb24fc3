// Skipping a byte order mark and comment lines at the start of a text file.
#include "results/comment_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Reads what the stream holds after the skip.
std::string restAfter(void (*skip)(std::FILE*), const std::string& text) {
    // The temporary file is opened in binary mode, so line ends and mark bytes reach the skip
    // unchanged. It disappears when closed.
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    skip(f);
    std::string rest;
    // An int holds every byte value as well as EOF. In a char, byte 0xFF could look like the end
    // of the file.
    for (int c; (c = std::getc(f)) != EOF;) rest.push_back(static_cast<char>(c));
    std::fclose(f);
    return rest;
}

std::string restAfterSkipping(const std::string& text) { return restAfter(results::skipCommentLines, text); }

TEST(SkipCommentLines, StopsAtTheFirstLineThatIsNoComment) {
    EXPECT_EQ(restAfterSkipping("//a\n// b\n3F8\n//c\n"), "3F8\n//c\n");
    EXPECT_EQ(restAfterSkipping("3F8\n"), "3F8\n");
    EXPECT_EQ(restAfterSkipping("/x\n"), "/x\n");
    // One slash is not enough. The skip has to look at the second character too, and then both
    // must still be there for the next reader.
    EXPECT_EQ(restAfterSkipping("/\n//x\n"), "/\n//x\n");
    EXPECT_EQ(restAfterSkipping(" //indented\n"), " //indented\n");
    EXPECT_EQ(restAfterSkipping("//" + std::string(300, 'x') + "\n9600\n"), "9600\n");
    EXPECT_EQ(restAfterSkipping("//last line without end"), "");
    EXPECT_EQ(restAfterSkipping(""), "");
    EXPECT_EQ(restAfterSkipping("/"), "/");
}

TEST(SkipByteOrderMark, StepsOverAWholeMarkAtTheStartOnly) {
    const auto rest = [](const std::string& text) { return restAfter(results::skipByteOrderMark, text); };
    EXPECT_EQ(rest("\xEF\xBB\xBF// a\n3F8\n"), "// a\n3F8\n");
    EXPECT_EQ(rest("\xEF\xBB\xBF"), "");
    EXPECT_EQ(rest("// a\n"), "// a\n");
    // The literal is split because a hex escape takes in all hex digits that follow: joined, BB3F8
    // would be read as one escape.
    EXPECT_EQ(rest("\xEF\xBB"
                   "3F8\n"),
              "\xEF\xBB"
              "3F8\n");
    EXPECT_EQ(rest("\xEF"), "\xEF");
    EXPECT_EQ(rest(""), "");
}

}  // namespace
