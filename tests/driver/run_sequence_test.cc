/*
 * Runs RunInstaller inside the test process against a fake extraction, with TMP and TEMP pointed
 * at a private scratch folder and QF_RECORD_FILE at the file the test programs append to. A window
 * robot watching this very process answers each modal box from its own thread and hands back what
 * the boxes showed. The failure table checks, for each way a run can fail, the exit code 1, the
 * one box or none, whether extraction ran, that every registry was released and that no run folder
 * is left. The single tests cover the start prompt, silent runs, settings from the block, the
 * launch and clean-up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/messages.h"
#include "driver/run_sequence.h"
#include "fake_extraction.h"
#include "robot/window_robot.h"
#include "test_support.h"

namespace {

const std::string kStart = ";!@Install@!UTF-8!";
const std::string kEnd = ";!@InstallEnd@!";
const wchar_t kCaption[] = L"Quellfield Installer";
const wchar_t kExtractionCaption[] = L"Quellfield\" Extraction Failed";
const wchar_t kFailedToOpen[] = L"Failed to open, extract all files before executing.";

// One run of the sequence in its own temporary-files folder, with the
// robot answering every box.
class RunSequence : public ::testing::Test {
 protected:
  void SetUp() override {
    g_instanceHandle = GetModuleHandleW(nullptr);
    // Both variables point at _temp so that run folders land there, where LeftFolders looks for
    // them.
    _tmp = std::make_unique<CScopedEnvironment>(L"TMP", _temp.Path());
    _tmp2 = std::make_unique<CScopedEnvironment>(L"TEMP", _temp.Path());
    _record = std::make_unique<CScopedEnvironment>(L"QF_RECORD_FILE", _files / L"record.txt");
  }

  // The installer file: some bytes, then the block when `config` is given.
  std::wstring Installer(const char *config) {
    std::string bytes(3000, 'M');
    // The block sits between filler bytes, so it must be found in the middle of the file, not at
    // either end; without `config` the file carries no block.
    if (config)
      bytes += kStart + config + kEnd;
    bytes += std::string(100, 'A');
    const std::wstring path = _files / L"installer.exe";
    WriteBytes(path, bytes);
    return path;
  }

  int Run(const std::wstring &ownPath, const wchar_t *parameters, bool silent, int button = IDOK) {
    CRunInputs inputs;
    inputs.ownPath = W(ownPath);
    inputs.passedParameters = WString(parameters);
    inputs.silent = silent;
    // Watches this process (id 0) from before the run: the installer's boxes block this thread, so
    // only the robot's own thread can answer them, and Finish keeps what it saw.
    CWindowRobot robot(0, button);
    const int code = RunInstaller(inputs, extraction);
    boxes = robot.Finish();
    return code;
  }

  // Run folders left in the private temporary-files folder.
  std::vector<std::wstring> LeftFolders() {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    // Run folders are named with the 7zS prefix inside _temp.
    HANDLE h = FindFirstFileW((_temp / L"7zS*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
      return names;
    do
      names.push_back(data.cFileName);
    while (FindNextFileW(h, &data));
    FindClose(h);
    return names;
  }

  std::vector<std::wstring> Record() { return ReadRecord(_files / L"record.txt"); }

  // Members are destroyed in reverse order: _folderGuard first, then the environment variables,
  // then the scratch folders.
  CScratchFolder _temp;
  CScratchFolder _files;
  std::unique_ptr<CScopedEnvironment> _tmp, _tmp2, _record;
  CCurrentFolderGuard _folderGuard;

 public:
  CFakeExtraction extraction;
  std::vector<CBoxRecord> boxes;
};

struct CFailureRow {
  const char *name;
  const char *config;  // null: no block
  bool ownPathMissing;
  // loadResult is the fake's answer to loading the codecs, result its extraction result, and
  // message the engine text it reports.
  HRESULT loadResult;
  HRESULT result;
  bool corrupt;
  const wchar_t *message;
  bool silent;
  // Expected box; no box when caption is null.
  const wchar_t *caption;
  const wchar_t *text;  // null: the system text of `result`
  bool systemModal;
  bool extractionRuns;
};

class RunSequenceFailures : public RunSequence, public ::testing::WithParamInterface<CFailureRow> {};

TEST_P(RunSequenceFailures, BoxAndExitCode) {
  const CFailureRow &row = GetParam();
  extraction.loadResult = row.loadResult;
  extraction.result = row.result;
  extraction.corrupt = row.corrupt;
  extraction.message = row.message;
  const std::wstring installer = row.ownPathMissing ? _files / L"missing.exe" : Installer(row.config);
  EXPECT_EQ(Run(installer, L"", row.silent), 1);
  if (row.caption) {
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, row.caption);
    // A row without text expects the system's text for the HRESULT, as SystemTextOfTheCode does
    // with E_NOTIMPL.
    const std::wstring text = row.text ? row.text : S(SystemErrorText((UInt32)row.result));
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].iconKind, L"error");
    EXPECT_EQ(boxes[0].topmost, row.systemModal);
    EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
  } else {
    // The streamed text is evaluated only when the check fails, that is when boxes has an element.
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  }
  EXPECT_EQ(extraction.extractCalls, row.extractionRuns ? 1 : 0);
  // Every registry the run created must have been released by its end.
  EXPECT_EQ(extraction.liveRegistries, 0);
  EXPECT_TRUE(LeftFolders().empty());
}

// Across the rows: a codec load failure shows its box even when silent, a cancelled extraction is
// silent yet still exits with 1, and S_FALSE or a corrupt item give the fixed failed-to-open text
// whatever the engine said. Only the extraction failure boxes are system-modal.
const CFailureRow kFailureRows[] = {
    {"OwnPathUnavailable", nullptr, true, S_OK, S_OK, false, L"", false, kCaption, L"Can't load config info", false,
     false},
    {"OwnPathUnavailableSilent", nullptr, true, S_OK, S_OK, false, L"", true, nullptr, nullptr, false, false},
    {"ConfigDoesNotParse", "Title=\"unterminated", false, S_OK, S_OK, false, L"", false, kCaption, L"Config failed",
     false, false},
    {"ConfigDoesNotParseSilent", "=\"x\"", false, S_OK, S_OK, false, L"", true, nullptr, nullptr, false, false},
    {"CodecsFailToLoad", nullptr, false, E_FAIL, S_OK, false, L"", false, kCaption, L"Can not load codecs", false,
     false},
    {"CodecsFailToLoadSilentStillShown", nullptr, false, E_FAIL, S_OK, false, L"", true, kCaption,
     L"Can not load codecs", false, false},
    {"NoArchive", nullptr, false, S_OK, S_FALSE, false, L"engine text", false, kExtractionCaption, kFailedToOpen, true,
     true},
    {"CorruptItem", nullptr, false, S_OK, E_OUTOFMEMORY, true, L"engine text", false, kExtractionCaption,
     kFailedToOpen, true, true},
    {"CancelledByUser", nullptr, false, S_OK, E_ABORT, false, L"", false, nullptr, nullptr, false, true},
    {"EngineMessage", nullptr, false, S_OK, E_FAIL, false, L"Cannot create folder 'x'", false, kExtractionCaption,
     L"Cannot create folder 'x'", true, true},
    {"SystemTextOfTheCode", nullptr, false, S_OK, E_NOTIMPL, false, L"", false, kExtractionCaption, nullptr, true,
     true},
    {"ExtractionFailureSilent", nullptr, false, S_OK, S_FALSE, false, L"", true, nullptr, nullptr, false, true},
};

// Each row's name becomes its test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Rows, RunSequenceFailures, ::testing::ValuesIn(kFailureRows),
                         [](const ::testing::TestParamInfo<CFailureRow> &info) { return std::string(info.param.name); });

TEST_F(RunSequence, ZeroByteInTheBlock) {
  // A zero byte inside the block (written here, a C string cannot hold it).
  const std::wstring installer = Installer("Title=\"a");
  std::string bytes = ReadBytes(installer);
  // Makes the block Title="a, a zero byte, b" just before the end marker; the run must reject it
  // with the load text, not the parse text.
  bytes.insert(bytes.find(kEnd), std::string("\0b\"", 3));
  WriteBytes(installer, bytes);
  EXPECT_EQ(Run(installer, L"", false), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, L"Can't load config info");
}

TEST_F(RunSequence, TempFolderCannotBeCreated) {
  // These override the fixture's settings for this test only; the folder's parents do not exist
  // either.
  CScopedEnvironment tmp(L"TMP", _files / L"no\\such\\folder");
  CScopedEnvironment temp(L"TEMP", _files / L"no\\such\\folder");
  EXPECT_EQ(Run(Installer(nullptr), L"", false), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, kCaption);
  EXPECT_EQ(boxes[0].text, L"Can not create temp folder archive");
  // The failure has to come before any registry is created.
  EXPECT_EQ(extraction.registriesCreated, 0);
}

// Wine accepts a current folder longer than the 261-character buffer the
// driver reads it back with; the run must still leave its temporary folder
// and remove it. (Windows refuses such a current folder: the launch fails
// before, with the same outcome.)
TEST_F(RunSequence, TempFolderBeyondTheReadBufferIsRemoved) {
  std::wstring deep = _temp.Path();
  // Adds parts of up to 40 characters until the path is 252 long: from 200, one part of 40 gives
  // 241 and one of 10 gives 252. The run folder's name then takes the output folder past 260, as
  // checked below.
  while (deep.size() < 252) {
    deep += L"\\" + std::wstring(std::min<size_t>(40, 252 - deep.size() - 1), L'd');
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
  }
  CScopedEnvironment tmp(L"TMP", deep);
  CScopedEnvironment temp(L"TEMP", deep);
  // Silent, so the failure shows no box; the fake payload holds no program, hence exit code 1.
  EXPECT_EQ(Run(Installer(nullptr), L"", true), 1);
  EXPECT_EQ(extraction.extractCalls, 1);
  EXPECT_GT(extraction.outputFolder.size(), 260u);
  WIN32_FIND_DATAW data;
  const HANDLE left = FindFirstFileW((deep + L"\\7zS*").c_str(), &data);
  EXPECT_EQ(left, INVALID_HANDLE_VALUE) << data.cFileName;
  if (left != INVALID_HANDLE_VALUE)
    FindClose(left);
}

// A console program's console host can hold the folder for a moment after
// the program ended; the folder must still go.
TEST_F(RunSequence, TempFolderHeldForAMomentIsRemoved) {
  // The fake keeps its output folder held for 600 ms, and clean-up must outlast that.
  extraction.holdOutputFolderMs = 600;
  EXPECT_EQ(Run(Installer(nullptr), L"", true), 1);  // no program in the fake payload
  EXPECT_TRUE(LeftFolders().empty());
}

TEST_F(RunSequence, BeginPromptAnsweredNoCreatesNothing) {
  const std::wstring installer = Installer("Title=\"Setup title\"\nBeginPrompt=\"Install it?\"");
  // Answering No ends the run with 0 before anything is extracted or created.
  EXPECT_EQ(Run(installer, L"", false, IDNO), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"Setup title");
  EXPECT_EQ(boxes[0].text, L"Install it?");
  EXPECT_EQ(boxes[0].iconKind, L"question");
  EXPECT_EQ(boxes[0].buttons, (std::vector<int>{IDYES, IDNO}));
  // The start prompt is not system-modal, unlike the extraction failure boxes.
  EXPECT_FALSE(boxes[0].topmost);
  EXPECT_EQ(extraction.registriesCreated, 0);
  EXPECT_TRUE(LeftFolders().empty());
}

TEST_F(RunSequence, BeginPromptWithoutTitleHasAnEmptyCaption) {
  EXPECT_EQ(Run(Installer("BeginPrompt=\"Go?\""), L"", false, IDNO), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"");
}

TEST_F(RunSequence, BeginPromptAnsweredYesRuns) {
  extraction.payload = {{L"setup.exe", ProgramPath(L"record_program.exe")}};
  // The prompt is the only box; answering Yes goes on to one extraction and a launch.
  EXPECT_EQ(Run(Installer("BeginPrompt=\"Go?\""), L"", false, IDYES), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(extraction.extractCalls, 1);
}

TEST_F(RunSequence, SilentRunAsksNothing) {
  extraction.payload = {{L"setup.exe", ProgramPath(L"record_program.exe")}};
  // /S is both the passed parameters and the silent flag: the prompt is skipped and the parameters
  // are appended to the program's command line.
  EXPECT_EQ(Run(Installer("BeginPrompt=\"Go?\""), L"/S", true), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(extraction.extractCalls, 1);
  EXPECT_EQ(RecordValue(Record(), L"cmd"), L".\\setup.exe /S");
}

TEST_F(RunSequence, NoBlockStartsTheDefaultProgramThroughTheShell) {
  wchar_t before[MAX_PATH + 1];
  // Saved so that the check below can tell the current folder was restored.
  GetCurrentDirectoryW(MAX_PATH + 1, before);
  extraction.payload = {{L"SetupQuellfield.exe", ProgramPath(L"record_program.exe")}};
  const std::wstring installer = Installer(nullptr);
  EXPECT_EQ(Run(installer, L"/S x", false), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(extraction.archivePath, installer);
  EXPECT_TRUE(extraction.outputFolderExisted);
  EXPECT_TRUE(extraction.showProgress);
  // Prefix check: the path of _temp plus a backslash and 7zS, four characters.
  EXPECT_EQ(extraction.outputFolder.substr(0, _temp.Path().size() + 4), _temp.Path() + L"\\7zS");
  const auto record = Record();
  const std::wstring cmd = RecordValue(record, L"cmd");
  EXPECT_NE(cmd.find(L"SetupQuellfield.exe"), std::wstring::npos) << cmd;
  EXPECT_EQ(cmd.substr(cmd.size() - 5), L" /S x") << cmd;
  EXPECT_EQ(RecordValue(record, L"cwd"), extraction.outputFolder);
  // record_program appends "end" only after its sleep, so this last line shows the run waited for
  // it.
  EXPECT_EQ(record.back(), L"end");  // the run waited for the program
  // Clean-up: folder gone, current folder restored, registry released.
  EXPECT_FALSE(Exists(extraction.outputFolder));
  wchar_t after[MAX_PATH + 1];
  GetCurrentDirectoryW(MAX_PATH + 1, after);
  EXPECT_EQ(std::wstring(after), std::wstring(before));
  EXPECT_EQ(extraction.liveRegistries, 0);
}

TEST_F(RunSequence, BlockWithoutProgramKeysFallsBackToSetupExe) {
  extraction.payload = {{L"setup.exe", ProgramPath(L"record_program.exe")}};
  // A block holding only a comment sets no program, so the run falls back to .\setup.exe instead
  // of the default program used without a block.
  EXPECT_EQ(Run(Installer("; only a comment\n"), L"", false), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(RecordValue(Record(), L"cmd"), L".\\setup.exe");
}

TEST_F(RunSequence, SettingsFromTheBlock) {
  extraction.payload = {{L"prog.exe", ProgramPath(L"record_program.exe")}};
  // In the block, %%T stands for the output folder and a backslash escapes a quote or a backslash,
  // so the program line becomes "<out>\prog.exe" --dir=<out>; the /S passed with silent false is
  // still appended.
  const char *config =
      "Progress=\"No\"\n"
      "Directory=\"\"\n"
      "RunProgram=\"\\\"%%T\\\\prog.exe\\\" --dir=%%T\"\n";
  EXPECT_EQ(Run(Installer(config), L"/S", false), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(extraction.showProgress);
  const std::wstring out = extraction.outputFolder;
  EXPECT_EQ(RecordValue(Record(), L"cmd"), L"\"" + out + L"\\prog.exe\" --dir=" + out + L" /S");
}

TEST_F(RunSequence, MissingSetupExeIsALaunchFailure) {
  // A block is present but the payload is empty, so the launch finds no setup.exe.
  EXPECT_EQ(Run(Installer("Title=\"t\""), L"", false), 1);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, kCaption);
  EXPECT_EQ(boxes[0].text, L"Can not find setup.exe");
  EXPECT_TRUE(LeftFolders().empty());
}

TEST_F(RunSequence, OutputFolderUnusableAsCurrentFolder) {
  // The fake deletes its output folder, so it cannot become the current folder; that failure exits
  // with 1 and shows no box.
  extraction.removeOutputFolder = true;
  EXPECT_EQ(Run(Installer(nullptr), L"", false), 1);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
