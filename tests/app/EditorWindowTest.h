#pragma once
// What the tests of the windows that open an item of the list share: the
// application's and the editor's classes registered, one item "Clip" in the
// list (its first row), its file on the disk, and the generated skin; a window bound to that row
// whose messages and error reports ("mark message") are kept.
#include "app/windows/EditorHooks.h"
#include "app/windows/MainForm.h"

#include "support/TestSupport.h"

#include "AppTestSupport.h"
#include "EditorTestSupport.h"
#include "WindowsTestSupport.h"

#include <string>
#include <vector>

namespace editortest {

class TEditorWindowTest : public windowstest::TWindowsTest {
protected:
    void SetUp() override
    {
        windowstest::TWindowsTest::SetUp();
        RegisterApplicationClasses();
        RegisterEditorClasses();
        TMediaFile item = windowstest::Item("Clip");
        item.Source = StandInSource(SourceFolder.file("Clip.mp4"));
        App().MediaFiles.push_back(std::move(item));
        App().SkinFolder = tarnello::test::BuildFolder() + "/skin-new";
    }
    template <class TWindow>
    void Bind(TWindow* W)
    {
        W->SelectedRow = [] { return 1; };
        W->ShowMessage = [this](const std::string& m) { messages.push_back(m); };
        W->ReportError = [this](const std::string& m, const std::string& mark) { reports.push_back(mark + " " + m); };
        W->PrimaryButtonDown = [] { return false; };
    }

    // The item's file is here.
    tarnello::test::TempDir SourceFolder;
    std::vector<std::string> messages, reports;
};

}  // namespace editortest
