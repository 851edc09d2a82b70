// Line and word handling shared by the instrument and tune parsers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sound {

struct SourceLine {
    int number = 0;  // 1-based
    std::vector<std::string> words;
};

// Splits a source into its non-empty lines of words. A '#' that starts a word starts a comment
// running to the end of the line ('#' inside a word is a sharp, as in "C#4").
std::vector<SourceLine> SplitSource(std::string_view text);

// Throws a SourceError reading "path:line: message".
[[noreturn]] void Fail(const std::string& path, int line, const std::string& message);

// Reads a decimal number and checks it lies in [low, high]; fails naming what it is otherwise.
double ReadNumber(const std::string& path, int line, const std::string& word, const char* what,
                  double low, double high);

// Fails unless the line has exactly count words.
void ExpectWords(const std::string& path, const SourceLine& line, size_t count, const char* usage);

}  // namespace sound

namespace sound {

// Names of instruments, voices and patterns: letters, digits and '_'.
bool IsName(const std::string& word);

}  // namespace sound
