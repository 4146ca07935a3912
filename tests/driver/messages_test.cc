/*
 * Checks resource-text loading and formatting, system error texts, the installer's error box and
 * the dialog base class against the test executable's own resources, whose module SetUp makes the
 * instance handle for every test. CWindowRobot answers each box with IDOK and records its caption,
 * text, icon and buttons, so boxes are checked without a user.
 */
#include <gtest/gtest.h>

#include "common/dialog_window.h"
#include "common/messages.h"
#include "robot/window_robot.h"
#include "test_support.h"

namespace {

class Messages : public ::testing::Test {
 protected:
  void SetUp() override { g_instanceHandle = GetModuleHandleW(nullptr); }
};

TEST_F(Messages, ResourceTexts) {
  EXPECT_EQ(S(LoadResourceText(7)), L"Quellfield\" Extraction Failed");
  EXPECT_EQ(S(LoadResourceText(8)), L"Failed to open, extract all files before executing.");
  const std::wstring longText = S(LoadResourceText(900));
  ASSERT_EQ(longText.size(), 300u);  // longer than the first buffer: loaded whole
  EXPECT_EQ(longText.substr(290), L"0123456789");
  // An ID with no resource gives an empty text.
  EXPECT_EQ(S(LoadResourceText(12345)), L"");
  EXPECT_EQ(S(FormatResourceText(3003, WString(L"C:\\x"))), L"Cannot create folder 'C:\\x'");
}

TEST_F(Messages, SystemErrorText) {
  const std::wstring known = S(SystemErrorText((UInt32)E_FAIL));
  EXPECT_FALSE(known.empty());
  EXPECT_NE(known.compare(0, 7, L"Error #"), 0) << known;
  EXPECT_NE(known.back(), L'\n');
  // Codes without system text fall back to "Error #" and eight upper-case hex digits, zero-padded
  // as 0x0000BEEF shows.
  EXPECT_EQ(S(SystemErrorText(0xE00DEAD1)), L"Error #E00DEAD1");
  EXPECT_EQ(S(SystemErrorText(0x0000BEEF)), L"Error #0000BEEF");
}

TEST_F(Messages, InstallerErrorBox) {
  CWindowRobot robot(0, IDOK);
  EXPECT_EQ(ShowInstallerError(nullptr, WString(L"Something failed")), IDOK);
  const auto boxes = robot.Finish();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, L"Quellfield Installer");
  EXPECT_EQ(boxes[0].text, L"Something failed");
  EXPECT_EQ(boxes[0].iconKind, L"error");
  EXPECT_EQ(boxes[0].buttons, std::vector<int>{IDOK});
}

// Dialog 200 of the test resources: one OK button. The timer presses it;
// the first tick throws, which the dialog procedure must absorb.
class CTimedDialog : public CDialogWindow {
 public:
  bool OnInit() override {
    initWindow = Window();
    SetTimer(Window(), 1, 20, nullptr);
    return true;
  }
  bool OnTimer(WPARAM, LPARAM) override {
    // The first tick throws and the second presses OK, so the dialog must survive the exception.
    if (ticks++ == 0)
      throw 1;
    KillTimer(Window(), 1);
    PostMessageW(Window(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return true;
  }
  void OnOK() override { EndDialog(Window(), 42); }

  HWND initWindow = nullptr;
  int ticks = 0;
};

TEST_F(Messages, DialogBaseDispatches) {
  CTimedDialog dialog;
  EXPECT_EQ(dialog.RunModal(MAKEINTRESOURCEW(200), nullptr), 42);
  EXPECT_NE(dialog.initWindow, nullptr);
  // At least two ticks show the dialog kept running after the throw.
  EXPECT_GE(dialog.ticks, 2);
}

}  // namespace
