#include "fixture.h"

#include <fstream>
#include <sstream>

fs::path WinsimTest::Folder(const std::string& name)
{
    fs::path folder = winsim::HostRoot() / ("host-" + name);
    fs::create_directories(folder);
    return folder;
}

void WinsimTest::WriteHostFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string WinsimTest::ReadHostFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void WinsimTest::Put(const std::string& windowsPath, const std::string& bytes)
{
    WriteHostFile(winsim::HostPathOf(windowsPath), bytes);
}

std::string LastErrorText() { return std::to_string(GetLastError()); }
