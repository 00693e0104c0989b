// fa2: packs, lists, extracts and verifies the FA2 archives that setup.exe carries.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "archive_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// Both roads to this text are in main: help prints it to stdout and exits 0, a UsageError prints
// it to stderr after the message and exits 2. The exit codes and defaults it promises are set in
// the code below, so change them together.
const char kUsage[] =
    "usage:\n"
    "  fa2 pack [--level fast|optimal] [--store] [--compress-directory] ARCHIVE FILE...\n"
    "      Writes ARCHIVE with one entry per FILE, named after the file (at most 14 bytes of\n"
    "      Shift-JIS; letter case does not tell names apart), with the file's modification time.\n"
    "      Entries are compressed at the level (default optimal: the smallest stream there is;\n"
    "      fast: a quick greedy parse); one that would not get smaller is stored plain.\n"
    "      --store stores every entry plain. The directory is plain unless\n"
    "      --compress-directory is given.\n"
    "  fa2 list ARCHIVE\n"
    "      Shows each entry: name, flags (c = compressed), time (UTC), size, packed size, ratio.\n"
    "  fa2 extract ARCHIVE [-C DIR] [ENTRY...]\n"
    "      Writes the named entries (default: all) into DIR (default: the current folder), each\n"
    "      with the entry's time. Names are matched without regard to letter case.\n"
    "  fa2 test ARCHIVE\n"
    "      Decodes every entry and checks every size; exit status 0 only when all is sound.\n"
    "Exit status: 0 success, 1 a file or archive could not be read, written or is damaged,\n"
    "2 wrong usage.\n";

// Thrown for a bad command line only. main catches it ahead of std::exception, its base, to add
// the usage text and return 2 instead of 1.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A failure that names its file: "fa2: FILE: problem".
struct Failure : std::runtime_error {
  Failure(const std::string &file, const std::string &problem) : std::runtime_error(file + ": " + problem) {}
};

// The offset is 11644473600 seconds times 10000000 ticks; FormatTime uses the same offset in
// seconds.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;  // 1970-01-01 in 100 ns since 1601

// A file's bytes, read in one call when its size can be told (a pipe's are read as they come).
std::vector<uint8_t> ReadBytes(const std::string &path)
{
  // The error code overload keeps a missing path from throwing here, so the open below reports it
  // with the system's reason.
  std::error_code ec;
  // On Linux a folder can be opened like a file and fails only on reading, so it is refused up
  // front.
  if (fs::is_directory(path, ec)) throw Failure(path, "is a folder, not a file");
  std::ifstream in(path, std::ios::binary);  // not opened at the end: a pipe cannot seek there
  if (!in) throw Failure(path, std::strerror(errno));
  // A failed seek gives -1 and leaves the stream in a failed state, which the else branch clears
  // before reading on.
  std::streamoff size = in.seekg(0, std::ios::end) ? std::streamoff(in.tellg()) : -1;
  std::vector<uint8_t> bytes;
  if (size >= 0 && in.seekg(0)) {
    bytes.resize(size_t(size));
    in.read(reinterpret_cast<char *>(bytes.data()), std::streamsize(size));
    if (in.gcount() != size) throw Failure(path, "read error (the file changed while it was read?)");
    // The peek tells a complete read from a file that has more bytes than its size said. A size of
    // 0 reads nothing above and is settled here too.
    if (in.peek() == std::ifstream::traits_type::eof()) return bytes;
    // It grew meanwhile: the rest as it comes.
  } else {
    in.clear();
  }
  bytes.insert(bytes.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) throw Failure(path, "read error");
  return bytes;
}

void WriteBytes(const std::string &path, const uint8_t *data, size_t size)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw Failure(path, std::string("cannot create: ") + std::strerror(errno));
  out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
  // Closing flushes the buffered bytes, so a full disk shows in the stream state before the check
  // below rather than unnoticed in the destructor.
  out.close();
  if (!out) throw Failure(path, "write error");
}

#ifdef _WIN32
// Names on the command line are already in the ANSI code page, as the archive holds them.
std::string ToArchiveName(const std::string &name) { return name; }
std::string FromArchiveName(const std::string &name) { return name; }

uint64_t FileTimeOf(const std::string &path)
{
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) throw Failure(path, "cannot read its time");
  // The high half is widened before the shift; shifting a 32-bit DWORD by 32 would be undefined.
  return data.ftLastWriteTime.dwLowDateTime | uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32;
}

void SetTimes(const std::string &path, uint64_t fileTime)
{
  // Share mode 0 makes the open fail while another handle has the file open for reading or
  // writing, so WriteBytes must have closed it first.
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  FILETIME ft{DWORD(fileTime), DWORD(fileTime >> 32)};
  bool ok = h != INVALID_HANDLE_VALUE && SetFileTime(h, &ft, &ft, &ft);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!ok) throw Failure(path, "cannot set its time");
}
#else
// Linux file names are UTF-8; the archive and the setup program use code page 932.
std::string Convert(const std::string &text, const char *to, const char *from)
{
  iconv_t cd = iconv_open(to, from);
  // This is not a FormatError on purpose of the callers: FromArchiveName falls back on the raw
  // name only for text that cannot be converted, while a missing converter ends the command.
  if (cd == iconv_t(-1)) throw std::runtime_error(std::string("no conversion from ") + from + " to " + to);
  // Four bytes per input byte always suffice: the worst case, a one-byte half-width katakana of
  // CP932, becomes three bytes in UTF-8. A 14-byte name gets 60 bytes, so iconv does not stop for
  // lack of room.
  std::string out(text.size() * 4 + 4, '\0');
  char *in = const_cast<char *>(text.data());
  size_t inLeft = text.size(), outLeft = out.size();
  char *op = out.data();
  size_t r = iconv(cd, &in, &inLeft, &op, &outLeft);
  iconv_close(cd);
  if (r == size_t(-1)) throw fa2::FormatError(std::string("name cannot be written in ") + to);
  // iconv counts outLeft down as it writes, so the difference is the length of the result.
  out.resize(out.size() - outLeft);
  return out;
}
std::string ToArchiveName(const std::string &name) { return Convert(name, "CP932", "UTF-8"); }
std::string FromArchiveName(const std::string &name)
{
  try {
    return Convert(name, "UTF-8", "CP932");
  } catch (const fa2::FormatError &) {
    // A name that is not valid CP932 is passed on byte for byte, so one odd entry does not stop a
    // listing.
    return name;
  }
}

uint64_t FileTimeOf(const std::string &path)
{
  struct stat st;
  if (stat(path.c_str(), &st) != 0) throw Failure(path, std::strerror(errno));
  // Times before 1970 work through unsigned wraparound: tv_sec -1 with tv_nsec 500000000 gives
  // -5000000 ticks, and the sum lands half a second before the epoch.
  return kUnixEpochAsFileTime + uint64_t(int64_t(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100);
}

// Linux keeps no creation time; access and modification times get the entry's time.
void SetTimes(const std::string &path, uint64_t fileTime)
{
  int64_t ticks = int64_t(fileTime - kUnixEpochAsFileTime);
  int64_t sec = ticks / 10000000, rest = ticks % 10000000;
  // Division truncates toward zero, but tv_nsec must not be negative. For ticks = -1, sec 0 and
  // rest -1 become sec -1 and rest 9999999, which is 999999900 ns.
  if (rest < 0) {
    rest += 10000000;
    --sec;
  }
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = time_t(sec);
  times[0].tv_nsec = times[1].tv_nsec = long(rest * 100);
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw Failure(path, std::string("cannot set its time: ") + std::strerror(errno));
}
#endif

// "YYYY-MM-DD HH:MM:SS" (UTC) of a FILETIME, computed here so that every date prints the same on
// every system.
std::string FormatTime(uint64_t fileTime)
{
  int64_t seconds = int64_t(fileTime / 10000000) - 11644473600ll;
  // Rounds down for times before 1970, so secs stays within 0 to 86399. Second -1 gives day -1 and
  // secs 86399, that is 1969-12-31 23:59:59.
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  int64_t secs = seconds - days * 86400;
  // Civil date from a count of days since 1970-01-01.
  int64_t z = days + 719468, era = (z >= 0 ? z : z - 146096) / 146097;
  // An era is 400 years, or 146097 days, counted from 1 March of year 0, so a leap day falls at
  // the end of its year. Day 0 (1970-01-01) has z = 719468, era 4, doe 135080 and yoe 369.
  int64_t doe = z - era * 146097, yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  // The year still starts in March, and mp 0 is March. For day 0 this gives y = 1969, doy = 306
  // and mp = 10, hence d = 1 and m = 1 below.
  int64_t y = yoe + era * 400, doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next calendar year, which turns 1969 into 1970 in the
  // example.
  if (m <= 2) ++y;
  char text[128];  // room for any 64-bit field, so the compiler sees no truncation
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", (long long)y, (long long)m,
                (long long)d, (long long)(secs / 3600), (long long)(secs / 60 % 60), (long long)(secs % 60));
  return text;
}

// Adds the archive's path to format errors, which do not carry it; a Failure from ReadBytes
// already does and passes through.
fa2::Archive Load(const std::string &path)
{
  std::vector<uint8_t> image = ReadBytes(path);
  try {
    return fa2::ReadArchive(std::move(image));
  } catch (const fa2::FormatError &e) {
    throw Failure(path, e.what());
  }
}

int Pack(const std::vector<std::string> &args)
{
  fa2::PackOptions options;
  size_t i = 0;
  // Options count only ahead of the archive name. The first argument without leading dashes ends
  // them, and whatever follows is taken as a file.
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    if (args[i] == "--store") {
      options.store = true;
    } else if (args[i] == "--compress-directory") {
      options.compressDirectory = true;
    } else if (args[i] == "--level" || args[i].rfind("--level=", 0) == 0) {
      // Accepts "--level fast" and "--level=fast"; 8 is the length of "--level=". A missing value
      // becomes an empty string and is rejected below.
      std::string level = args[i] == "--level" ? (i + 1 < args.size() ? args[++i] : "") : args[i].substr(8);
      if (level == "fast") options.level = fa2::Level::fast;
      else if (level == "optimal") options.level = fa2::Level::optimal;
      else throw UsageError("--level takes fast or optimal, not '" + level + "'");
    } else {
      throw UsageError("unknown option " + args[i]);
    }
  }
  if (args.size() - i < 2) throw UsageError("pack needs an archive and at least one file");
  const std::string archive = args[i];
  std::vector<fa2::PackFile> files;
  for (++i; i < args.size(); ++i) {
    fa2::PackFile f;
    std::string base = fs::path(args[i]).filename().string();
    try {
      f.name = ToArchiveName(base);
      // The limit applies to the converted bytes. Seven kanji are 21 bytes in UTF-8 but 14 in
      // CP932, so such a name fits.
      if (f.name.size() > kFaMaxNameLength)
        throw fa2::FormatError("entry name '" + base + "' has " + std::to_string(f.name.size()) +
                               " bytes; at most " + std::to_string(kFaMaxNameLength) + " fit");
    } catch (const fa2::FormatError &e) {
      throw Failure(args[i], e.what());
    }
    f.data = ReadBytes(args[i]);
    f.fileTime = FileTimeOf(args[i]);
    files.push_back(std::move(f));
  }
  std::vector<uint8_t> image;
  try {
    image = fa2::WriteArchive(files, options);
  } catch (const fa2::FormatError &e) {
    throw Failure(archive, e.what());
  }
  // The archive is opened only now, with all inputs read and the image built, so a failure before
  // this point leaves an existing archive as it was.
  WriteBytes(archive, image.data(), image.size());
  return 0;
}

int List(const std::vector<std::string> &args)
{
  if (args.size() != 1) throw UsageError("list takes one archive");
  fa2::Archive a = Load(args[0]);
  std::printf("%-16s %-5s %-19s %10s %10s %7s\n", "name", "flags", "time (UTC)", "size", "packed", "ratio");
  // Sums are 64-bit because many 32-bit sizes together can exceed 4 GiB.
  uint64_t size = 0, packed = 0;
  for (const fa2::Entry &e : a.entries) {
    // Sizes come from the directory and nothing is decoded. An entry packed from 1200 to 300 bytes
    // shows 25.0%; an empty one shows 100.0%, which avoids dividing by zero.
    std::printf("%-16s %-5s %-19s %10u %10u %6.1f%%\n", FromArchiveName(e.name).c_str(), e.compressed() ? "c" : "-",
                FormatTime(e.fileTime).c_str(), e.fileSize, e.packedSize,
                e.fileSize ? 100.0 * e.packedSize / e.fileSize : 100.0);
    size += e.fileSize;
    packed += e.packedSize;
  }
  std::printf("%zu entries, directory %s, %llu bytes in %llu (%zu bytes of archive)\n", a.entries.size(),
              a.flags & kFaDirectoryCompressed ? "compressed" : "plain", (unsigned long long)size,
              (unsigned long long)packed, a.image.size());
  return 0;
}

// An entry name as a file name must stay inside the target folder.
void CheckSafeName(const std::string &archive, const std::string &name)
{
  // Both kinds of slash are refused on every system, and a colon because Windows reads it as a
  // drive or stream separator. The check must see the name as converted for the file system, the
  // same string that is joined to the folder.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\:") != std::string::npos)
    throw Failure(archive, "entry name '" + name + "' is not a plain file name; not extracted");
}

int Extract(const std::vector<std::string> &args)
{
  std::string dir = ".";
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    // -C may stand anywhere among the arguments, and the last one wins.
    if (args[i] == "-C") {
      if (i + 1 == args.size()) throw UsageError("-C needs a folder");
      dir = args[++i];
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.empty()) throw UsageError("extract needs an archive");
  const std::string archive = positional[0];
  fa2::Archive a = Load(archive);
  // These point into a.entries, so that vector must not change while they are in use.
  std::vector<const fa2::Entry *> chosen;
  if (positional.size() == 1) {
    for (const fa2::Entry &e : a.entries) chosen.push_back(&e);
  } else {
    for (size_t i = 1; i < positional.size(); ++i) {
      // Every requested name is looked up before the first file is written, so a misspelled one
      // stops the command with nothing extracted.
      const fa2::Entry *e = fa2::FindEntry(a, ToArchiveName(positional[i]));
      if (!e) throw Failure(archive, "no entry named " + positional[i]);
      chosen.push_back(e);
    }
  }
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw Failure(dir, "no such folder");
  fa2::DecodeBuffer buffer;
  for (const fa2::Entry *e : chosen) {
    std::string name = FromArchiveName(e->name);
    CheckSafeName(archive, name);
    fa2::ByteSpan data;
    try {
      data = fa2::EntryBytes(a, *e, buffer);
    } catch (const fa2::FormatError &err) {
      throw Failure(archive, err.what());
    }
    std::string path = (fs::path(dir) / name).string();
    WriteBytes(path, data.data, data.size);
    // Must follow the write, which would otherwise set the modification time to now.
    SetTimes(path, e->fileTime);
  }
  return 0;
}

int Test(const std::vector<std::string> &args)
{
  if (args.size() != 1) throw UsageError("test takes one archive");
  fa2::Archive a = Load(args[0]);
  int bad = 0;
  fa2::DecodeBuffer buffer;
  for (const fa2::Entry &e : a.entries) {
    try {
      // The bytes are not needed; decoding throws on damage. Each failure is counted and the loop
      // goes on, so one run reports all bad entries.
      fa2::EntryBytes(a, e, buffer);
    } catch (const fa2::FormatError &err) {
      std::fprintf(stderr, "fa2: %s: %s\n", args[0].c_str(), err.what());
      ++bad;
    }
  }
  if (bad) return 1;
  std::printf("%s: %zu entries, all sound\n", args[0].c_str(), a.entries.size());
  return 0;
}

}  // namespace

int main(int argc, char **argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty()) throw UsageError("no command");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    std::string command = args[0];
    // With the command word gone, each command finds its own arguments from index 0.
    args.erase(args.begin());
    if (command == "pack") return Pack(args);
    if (command == "list") return List(args);
    if (command == "extract") return Extract(args);
    if (command == "test") return Test(args);
    throw UsageError("unknown command " + command);
  } catch (const UsageError &e) {
    std::fprintf(stderr, "fa2: %s\n%s", e.what(), kUsage);
    return 2;
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "fa2: out of memory\n");
    // Failure has no clause of its own: like any other standard exception it ends in the last one,
    // also with status 1.
    return 1;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "fa2: %s\n", e.what());
    return 1;
  }
}
