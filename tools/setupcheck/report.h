// The problems setupcheck finds, each one line in the form compilers and editors use:
//   FILE:LINE: error: KEY: what is wrong
// (no LINE for a key that is missing, no KEY for a problem of the file as a whole).
#pragma once
#include <ostream>
#include <string>
#include <vector>

namespace setupcheck {

enum class Severity { kError, kWarning };

struct Problem {
    Severity severity;
    std::string file;     // "SETUP.INI", "UPDATE.INI"
    int line = 0;         // 0: none
    std::string key;      // "" for none
    std::string message;  // UTF-8
};

class Report {
public:
    void Add(Severity severity, const std::string& file, int line, const std::string& key, const std::string& message);
    void Error(int line, const std::string& key, const std::string& message)
    {
        Add(Severity::kError, "SETUP.INI", line, key, message);
    }
    void Warning(int line, const std::string& key, const std::string& message)
    {
        Add(Severity::kWarning, "SETUP.INI", line, key, message);
    }

    int Errors() const;
    int Warnings() const;
    const std::vector<Problem>& Problems() const { return problems_; }

    // Writes the problems found since the last call, ordered by file and line (those without a
    // line first), each once.
    void Flush(std::ostream& out);

private:
    std::vector<Problem> problems_;
    size_t flushed_ = 0;
};

std::string FormatProblem(const Problem& problem);

// A text quoted for a line of the report: "…", the disc's Shift-JIS shown in UTF-8.
std::string Quote(const std::string& shiftJis);

}  // namespace setupcheck
