/*
 * Collects problems in the order they are found, counts them by severity and writes them as sorted
 * text lines. Flush can be called several times: flushed_ marks how many entries of problems_ are
 * already out, which works because entries are only ever appended.
 */
#include "report.h"

#include <algorithm>

#include "sjis.h"

namespace setupcheck {

void Report::Add(Severity severity, const std::string& file, int line, const std::string& key,
                 const std::string& message)
{
    // The search covers problems already written too, so one found again after a Flush is neither
    // printed nor counted twice.
    for (const Problem& p : problems_)
        if (p.severity == severity && p.file == file && p.line == line && p.key == key && p.message == message) return;
    problems_.push_back(Problem{severity, file, line, key, message});
}

int Report::Errors() const
{
    return static_cast<int>(std::count_if(problems_.begin(), problems_.end(),
                                          [](const Problem& p) { return p.severity == Severity::kError; }));
}

int Report::Warnings() const { return static_cast<int>(problems_.size()) - Errors(); }

std::string FormatProblem(const Problem& p)
{
    std::string text = p.file;
    if (p.line > 0) text += ":" + std::to_string(p.line);
    text += p.severity == Severity::kError ? ": error: " : ": warning: ";
    if (!p.key.empty()) text += p.key + ": ";
    return text + p.message;
}

void Report::Flush(std::ostream& out)
{
    // A copy is sorted, not problems_ itself; reordering that would be harmless to the counts but
    // would change what Problems() shows.
    std::vector<Problem> batch(problems_.begin() + flushed_, problems_.end());
    // Stable, so problems of the same file and line keep the order in which they were found.
    std::stable_sort(batch.begin(), batch.end(), [](const Problem& a, const Problem& b) {
        // The program first, then the file it reads first.
        auto rank = [](const std::string& file) { return file == "SETUP.EXE" ? 0 : file == "SETUP.INI" ? 1 : 2; };
        if (a.file != b.file) return rank(a.file) < rank(b.file);
        return a.line < b.line;
    });
    for (const Problem& p : batch) out << FormatProblem(p) << "\n";
    flushed_ = problems_.size();
}

std::string Quote(const std::string& shiftJis) { return "\"" + Display(shiftJis) + "\""; }

}  // namespace setupcheck
