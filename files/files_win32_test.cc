// The system seam on Windows (files_win32.cc), run under Wine in CI.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "app/message_table.h"
#include "files/convert_file.h"
#include "files/file_system.h"
#include "conversion/script_error.h"
#include "tests/mixed_ends_script.h"
#include "tests/windows_test_support.h"

namespace ibconv {
namespace {

// A script and its expected conversion, compared byte for byte by the tests below.
const std::string kScript = kMixedEndsScript;
const std::string kConverted = kMixedEndsConverted;

// Saves `text` to `path` and returns the error message, or "" on success.
std::string SaveText(const std::string& path, const std::string& text) {
  try {
    std::unique_ptr<ReplacementFile> out = SystemFileSystem().OpenReplacement(path);
    out->Write(text.data(), text.size());
    out->Commit();
    return "";
  } catch (const ScriptError& e) {
    return FailureText(e);
  }
}

// What `action` throws, or "" when it throws nothing.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
    return "";
  } catch (const ScriptError& e) {
    return FailureText(e);
  }
}

// Why `path` cannot be converted in place, or "" when it can.
std::string InPlaceRefusal(const std::string& path) {
  const std::optional<ScriptError> refusal = SystemFileSystem().OutputOf(path, path).not_in_place;
  return refusal ? FailureText(*refusal) : "";
}

/// The text of `script`, read once more from its start; or the error.
std::string ReadScript(ScriptFile& script, std::size_t stop_after = std::string::npos) {
  // A failed read gives the message followed directly by the text read so far, and a good one
  // gives the text alone. The + takes `text` by reference, so it sees what the callback put there.
  std::string text;
  return ErrorOf([&] {
           script.Read([&](ByteSource& in, std::size_t) {
             char block[1000];
             // The limit is tested between blocks and never cuts one: with full blocks, a limit of
             // 1000 takes one block and 1001 would take two.
             while (text.size() < stop_after) {
               const std::size_t got = in.Read(block, sizeof block);
               if (got == 0) break;
               text.append(block, got);
             }
           });
         }) +
         text;
}

TEST(WindowsFilesTest, ConvertsInPlaceAndIntoASecondPathUnderAnyName) {
  struct Case {
    const char* what;
    std::function<std::string(const TempFolder&)> path;
  };
  const Case cases[] = {
      {"plain", [](const TempFolder& f) { return f / "db.sql"; }},
      {"Cyrillic", [](const TempFolder& f) { return f / "\xD0\xB1\xD0\xB0\xD0\xB7\xD0\xB0.sql"; }},  // база.sql
      {"Japanese", [](const TempFolder& f) { return f / "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.sql"; }},  // 日本語.sql
      {"a name of 250 characters", [](const TempFolder& f) { return f / std::string(250, 'n'); }},
      {"a path of more than 260 characters", [](const TempFolder& f) { return LongPathIn(f.path(), "db.sql"); }},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    const std::string path = c.path(folder);
    ASSERT_TRUE(WriteBytes(path, kScript)) << c.what;
    EXPECT_EQ(ErrorOf([&] { ConvertFile(path, path + ".out", SystemFileSystem()); }), "") << c.what;
    EXPECT_EQ(ReadBytes(path + ".out"), kConverted) << c.what;
    EXPECT_EQ(ReadBytes(path), kScript) << c.what;
    EXPECT_EQ(ErrorOf([&] { ConvertFile(path, path, SystemFileSystem()); }), "") << c.what;
    EXPECT_EQ(ReadBytes(path), kConverted) << c.what;
    // No temporary file left beside them.
    const std::string name = path.substr(path.rfind('\\') + 1);
    EXPECT_EQ(NamesIn(path.substr(0, path.rfind('\\'))), (std::set<std::string>{name, name + ".out"})) << c.what;
  }
}

// An OUTPUT that is the script's own entry under another spelling is the
// script: converted in place, with its change check; a hard link is another
// entry.
TEST(WindowsFilesTest, AnOutputNamingTheScriptsOwnEntryIsTheScript) {
  TempFolder folder;
  ASSERT_TRUE(MakeFolder(folder / "sub"));
  ASSERT_TRUE(WriteBytes(folder / "db.sql", kScript));
  const std::string script = folder / "db.sql";
  const std::pair<std::string, bool> outputs[] = {
      {script, true},
      {folder / "DB.SQL", true},
      {folder / "sub\\..\\db.sql", true},
      {folder.path() + "\\\\db.sql", true},
      {folder / "sub\\db.sql", false},
      {folder / "db.sql.out", false},
      {folder / "missing\\db.sql", false},
  };
  for (const auto& [output, same] : outputs) EXPECT_EQ(SystemFileSystem().OutputOf(output, script).in_place, same) << output;
  ASSERT_TRUE(::CreateHardLinkA((folder / "linked.sql").c_str(), script.c_str(), nullptr));
  EXPECT_FALSE(SystemFileSystem().OutputOf(folder / "linked.sql", script).in_place);
  // Converted by another spelling, the script itself is converted, and no temporary file stays.
  EXPECT_EQ(ErrorOf([&] { ConvertFile(script, folder / "sub\\..\\DB.sql", SystemFileSystem()); }), "");
  EXPECT_EQ(ReadBytes(script), kConverted);
}

TEST(WindowsFilesTest, EveryByteIsReadAndWrittenAsItIs) {
  // Text mode would end the script at the 0x1A and drop the CRs.
  TempFolder folder;
  std::string bytes = "a\r\nb\x1A" "c\n";
  for (int i = 1; i < 256; ++i) bytes += static_cast<char>(i);
  ASSERT_TRUE(WriteBytes(folder / "b", bytes));
  std::unique_ptr<ScriptFile> script = SystemFileSystem().OpenScript(folder / "b");
  EXPECT_EQ(ReadScript(*script), bytes);
  EXPECT_EQ(ReadScript(*script), bytes);
  EXPECT_EQ(SaveText(folder / "copy", bytes), "");
  EXPECT_EQ(ReadBytes(folder / "copy"), bytes);
}

TEST(WindowsFilesTest, NoOtherProgramMayWriteTheScriptWhileItIsOpen) {
  TempFolder folder;
  const std::wstring path = SystemPathForTest(folder / "db.sql");
  ASSERT_TRUE(WriteBytes(folder / "db.sql", kScript));
  auto can_open = [&](DWORD access) {
    const HANDLE other = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    const DWORD error = ::GetLastError();
    if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);
    return other != INVALID_HANDLE_VALUE ? DWORD{0} : error;
  };
  {
    std::unique_ptr<ScriptFile> script = SystemFileSystem().OpenScript(folder / "db.sql");
    EXPECT_EQ(can_open(GENERIC_WRITE), DWORD{ERROR_SHARING_VIOLATION});
    EXPECT_EQ(can_open(GENERIC_READ), DWORD{0});
    EXPECT_EQ(ReadScript(*script), kScript);
  }
  EXPECT_EQ(can_open(GENERIC_WRITE), DWORD{0});

  // The other way round: a script another program holds open for writing
  // cannot be opened, since writing could not be kept out.
  const HANDLE writer = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ErrorOf([&] { SystemFileSystem().OpenScript(folder / "db.sql"); }),
            "Cannot open file " + folder / "db.sql" + " (in use by another program)");
  ::CloseHandle(writer);
}

TEST(WindowsFilesTest, AReadThatStopsShortIsRefused) {
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "db.sql", std::string(5000, 'x')));
  std::unique_ptr<ScriptFile> script = SystemFileSystem().OpenScript(folder / "db.sql");
  EXPECT_EQ(ReadScript(*script, 1000),
            "File " + folder / "db.sql" + " changed while it was being read" + std::string(1000, 'x'));
  EXPECT_EQ(ErrorOf([&] { script->CheckPathStillNamesIt(); }), "");
}

TEST(WindowsFilesTest, WhatCannotBeOpenedOrCreatedSaysSo) {
  TempFolder folder;
  ASSERT_TRUE(MakeFolder(folder / "dir"));
  ASSERT_TRUE(WriteBytes(folder / "read-only.sql", "old"));
  ASSERT_TRUE(SetAttributes(folder / "read-only.sql", FILE_ATTRIBUTE_READONLY));
  const std::string not_utf8 = folder / "\xFF.sql";
  const std::pair<std::string, std::string> unopened[] = {
      {folder / "missing.sql", "No such file or directory"},
      {folder / "missing\\t.sql", "No such file or directory"},
      {folder / "dir", "Is a directory"},
      {std::string(), "No such file or directory"},
      {not_utf8, "No such file or directory"},
  };
  for (const auto& [path, reason] : unopened) {
    EXPECT_EQ(ErrorOf([&] { SystemFileSystem().OpenScript(path); }), "Cannot open file " + path + " (" + reason + ")");
  }
  const std::pair<std::string, std::string> uncreated[] = {
      {folder / "missing\\t.sql", "No such file or directory"},
      {folder / "dir", "Is a directory"},
      {folder / "dir\\", "Is a directory"},
      {folder / "new.sql\\", "No such file or directory"},
      {std::string(), "No such file or directory"},
      {not_utf8, "No such file or directory"},
      {folder / "read-only.sql", "Permission denied"},
  };
  for (const auto& [path, reason] : uncreated) {
    EXPECT_EQ(SaveText(path, "new"), "Cannot create file " + path + " (" + reason + ")");
  }
  EXPECT_EQ(ReadBytes(folder / "read-only.sql"), "old");
  EXPECT_EQ(NamesIn(folder.path()), (std::set<std::string>{"dir", "read-only.sql"}));
  EXPECT_TRUE(NamesIn(folder / "dir").empty());
}

TEST(WindowsFilesTest, AFailedSaveKeepsTheOldFileAndRemovesTheTemporary) {
  // Dropped while written (an error on the way) or once closed (the
  // caller's last check refused it): the temporary file goes either way.
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "t.sql", "old"));
  for (const bool closed : {false, true}) {
    std::unique_ptr<ReplacementFile> out = SystemFileSystem().OpenReplacement(folder / "t.sql");
    out->Write("partial", 7);
    EXPECT_EQ(NamesIn(folder.path()).size(), 2u);
    if (closed) out->Close();
    out.reset();
    EXPECT_EQ(ReadBytes(folder / "t.sql"), "old") << closed;
    EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"t.sql"}) << closed;
  }
}

TEST(WindowsFilesTest, AReplacedFileKeepsItsAttributes) {
  TempFolder folder;
  const std::string path = folder / "t.sql";
  ASSERT_TRUE(WriteBytes(path, "old"));
  const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
  ASSERT_TRUE(SetAttributes(path, kept));
  // Without this, a file system that ignores the attributes would fail the test for a reason
  // unrelated to saving.
  if ((AttributesOf(path) & kept) != kept) GTEST_SKIP() << "this file system keeps no hidden attribute";
  EXPECT_EQ(SaveText(path, "new"), "");
  EXPECT_EQ(ReadBytes(path), "new");
  // Masked, so that other attributes the system may set do not matter.
  EXPECT_EQ(AttributesOf(path) & kept, kept);
}

TEST(WindowsFilesTest, DevicesAreWrittenDirectlyAndNeverConvertedInPlace) {
  TempFolder folder;
  ASSERT_TRUE(WriteBytes(folder / "db.sql", kScript));
  struct Case {
    std::string path;
    bool device;
  };
  const Case cases[] = {{"NUL", true}, {"nul", true}, {"\\\\.\\NUL", true}, {"CON", true},
                        {folder / "db.sql", false}, {folder / "missing.sql", false}};
  for (const Case& c : cases) {
    // CON, a device too, is refused as an output: only NUL is a device named
    // bare on purpose (see ReservedDeviceNamesAreNeverAFile).
    if (c.path != "CON") {
      EXPECT_EQ(SystemFileSystem().OpenReplacement(c.path)->WritesDirectly(), c.device) << c.path;
    }
    EXPECT_EQ(InPlaceRefusal(c.path),
              c.device ? "Cannot convert " + c.path + " in place: it is not a regular file; give an output path" : "")
        << c.path;
  }
  EXPECT_EQ(SystemFileSystem().KindOfPath("NUL"), PathKind::kFile);
  EXPECT_EQ(SystemFileSystem().KindOfPath(folder / "db.sql"), PathKind::kFile);
  EXPECT_EQ(SystemFileSystem().KindOfPath(folder.path()), PathKind::kFolder);
  EXPECT_EQ(SystemFileSystem().KindOfPath(folder / "missing.sql"), PathKind::kMissing);
  EXPECT_EQ(SaveText("NUL", kConverted), "");
  EXPECT_EQ(ErrorOf([&] { ConvertFile(folder / "db.sql", "NUL", SystemFileSystem()); }), "");
  EXPECT_EQ(ErrorOf([] { ConvertFile("NUL", "NUL", SystemFileSystem()); }),
            "Cannot convert NUL in place: it is not a regular file; give an output path");
  EXPECT_EQ(ReadBytes(folder / "db.sql"), kScript);
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"db.sql"});
}

TEST(WindowsFilesTest, ReservedDeviceNamesAreNeverAFile) {
  // aux.sql, in any folder and any case, names a port or printer, not a
  // file: written, the output would be lost; read, it may never end. Only
  // the bare NUL discards the output on purpose.
  TempFolder folder;
  ASSERT_TRUE(MakeFolder(folder / "sub"));
  const std::string reason = " (a reserved device name on Windows)";
  const std::string refused[] = {"aux.sql", "nul.sql", "com1.sql", "con.sql", "prn.sql", "lpt1.txt",
                                 "AUX.SQL", "Nul.Txt", "cOm9.x.y", "LPT\xC2\xB9.sql", "nul .sql", "nul.",
                                 "con:", "C:aux.sql", folder / "aux.sql", folder / "sub\\NUL.txt",
                                 folder / "sub/com3.sql", "con", "prn", "aux", "com1", "lpt9"};
  for (const std::string& path : refused) {
    EXPECT_EQ(ErrorOf([&] { SystemFileSystem().OpenReplacement(path); }), "Cannot create file " + path + reason) << path;
    const bool bare = path.find_first_of(".:\\/") == std::string::npos;
    if (bare) continue;  // a device named bare is read as the device it is
    EXPECT_EQ(InPlaceRefusal(path), "Cannot create file " + path + reason) << path;
    EXPECT_EQ(ErrorOf([&] { SystemFileSystem().OpenScript(path); }), "Cannot open file " + path + reason) << path;
  }
  // Names that only look like them are files; NUL and \\.\ paths devices.
  const std::string files[] = {folder / "com0.sql", folder / "com10.sql", folder / "auxiliary.sql",
                               folder / "console.sql", folder / "nul-out.sql", folder / "xaux.sql"};
  for (const std::string& path : files) {
    EXPECT_FALSE(SystemFileSystem().OpenReplacement(path)->WritesDirectly()) << path;
    EXPECT_EQ(InPlaceRefusal(path), "") << path;
  }
  for (const std::string device : {"NUL", "nul", "\\\\.\\NUL", "\\\\.\\nul"}) {
    EXPECT_TRUE(SystemFileSystem().OpenReplacement(device)->WritesDirectly()) << device;
  }
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::string>{"sub"});
  EXPECT_TRUE(NamesIn(folder / "sub").empty());
}

}  // namespace
}  // namespace ibconv
