// The dialog utilities that the wizard and the installation stages share.
#include <string>

#include "common/dialog.h"
#include "machine_fixture.h"
#include "res/resource.h"

namespace {

// Checks the helpers that write the info line and enable or show single controls, against the real
// setup dialog template on the simulated machine. The dialog runs over a procedure that handles no
// message, so what a test sees comes from the helpers and the template alone. Each test hands its
// checks to WithDialog, which runs them while the dialog is open.
INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

class DialogUtilitiesTest : public MachineTest {
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        // Without the compiled template no dialog can be opened, so the tests are skipped rather
        // than failed.
        if (!HasDialogTemplate()) GTEST_SKIP() << "no setup.res";
    }
    // Opens the setup dialog over a procedure that does nothing and runs look on it.
    static void WithDialog(std::function<void(HWND)> look)
    {
        // The steps must be scripted before the dialog opens, because DialogBoxParamA returns only
        // once it has closed. The second step closes it, since PlainDialog never would.
        winsim::ScriptUser({winsim::Look(std::move(look)), winsim::Look([](HWND d) { EndDialog(d, 0); })});
        DialogBoxParamA(NULL, MAKEINTRESOURCEA(IDD_SETUP), NULL, PlainDialog, 0);
    }
};

TEST_F(DialogUtilitiesTest, InfoLineShowsTheFormattedTextWithinItsBuffer)
{
    // The info line holds at most 1023 bytes. 1022 letters and a two-byte character make 1024, so
    // a plain cut at 1023 would leave a lone lead byte; the whole character has to go.
    const std::string a1022(1022, 'a');
    struct Case {
        const char* format;
        std::string argument;
        std::string expected;
    };
    const Case cases[] = {
        {"「%s」のインストールを開始します", "ほし%dかげ", "「ほし%dかげ」のインストールを開始します"},
        {"%s", "100% 完了", "100% 完了"},                    // a configured text stays literal
        {"%s", std::string(1500, 'b'), std::string(1023, 'b')},
        {"%s", a1022 + "あ", a1022},                           // no half character at the end
        {"", "", ""},
    };
    WithDialog([&](HWND dialog) {
        for (const Case& c : cases) {
            EXPECT_EQ(SetInfoText(dialog, c.format, c.argument.c_str()), 1) << c.format;
            EXPECT_EQ(winsim::Control(dialog, IDC_INFO).text, c.expected) << c.format << " " << c.argument.size();
        }
    });
}

TEST_F(DialogUtilitiesTest, EnableAndShowActOnTheNamedControlOnly)
{
    WithDialog([](HWND dialog) {
        EnableDlgControl(dialog, IDC_BACK, 0);
        ShowDlgControl(dialog, IDC_BROWSE, SW_SHOW);
        EnableDlgControl(dialog, 4711, 0);   // no such control: nothing happens
        ShowDlgControl(dialog, 4711, SW_HIDE);
        // Going over every control shows that disabling one left the others enabled.
        for (const winsim::ControlState& c : winsim::Controls(dialog)) {
            EXPECT_EQ(c.enabled, c.id != IDC_BACK) << c.id;
            if (c.id == IDC_BROWSE) {
                EXPECT_TRUE(c.visible);
            }
        }
        EnableDlgControl(dialog, IDC_BACK, 1);
        ShowDlgControl(dialog, IDC_BROWSE, SW_HIDE);
        EXPECT_TRUE(winsim::Control(dialog, IDC_BACK).enabled);
        EXPECT_FALSE(winsim::Control(dialog, IDC_BROWSE).visible);
    });
}

}  // namespace
