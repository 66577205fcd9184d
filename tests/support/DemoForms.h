#pragma once
// What the demo forms of the skin tests share: pieces of their stored
// descriptions, the pictures of their image lists, screen shots of an area,
// and the X display session a demo is shown in.
#include "platform/backend/Headless.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace tarnello::test {

// Two colour grids (Basic1, Custom1) and a colour viewer (Viewer1) in the
// lower right of a demo form at least 600 by 420.
inline constexpr const char* kDemoColourGridsText = R"(  object Basic1: TspSkinColorGrid
    Left = 240
    Top = 220
    Width = 280
    Height = 115
    SkinDataName = 'groupbox'
    ColorValue = 255
  end
  object Custom1: TspSkinCustomColorGrid
    Left = 240
    Top = 340
    Width = 167
    Height = 68
    SkinDataName = 'groupbox'
  end
  object Viewer1: TspColorViewer
    Left = 530
    Top = 220
    Width = 60
    Height = 60
    ColorValue = 33023
  end
)";

// A tool-style menu button (Snap1) at the left edge, Top down, whose
// drop-down part opens SnapMenu.
inline std::string DemoSnapshotButtonText(int Top)
{
    return "  object Snap1: TspSkinMenuButton\n"
           "    Left = 10\n"
           "    Top = " + std::to_string(Top) + "\n"
           "    Width = 110\n"
           "    Height = 28\n"
           "    Caption = 'Snapshot'\n"
           "    SkinDataName = 'toolbutton'\n"
           "    SkinPopupMenu = SnapMenu\n"
           "    TrackButtonMode = True\n"
           "  end\n";
}

// The demos' folder tree (Tree1, scrolled by TreeBar) in the upper left:
// three folders with subfolders, then MoreFolders at the top level.
inline std::string DemoFolderTreeText(std::initializer_list<const char*> MoreFolders)
{
    std::string text = "  object Tree1: TspSkinCustomTreeView\n"
                       "    Left = 10\n"
                       "    Top = 10\n"
                       "    Width = 200\n"
                       "    Height = 180\n"
                       "    DrawSkin = True\n"
                       "    VScrollBar = TreeBar\n"
                       "    NodeData = (\n"
                       "      0 'Videos' -1 -1\n"
                       "      1 'Holiday' -1 -1\n"
                       "      1 'Work' -1 -1\n"
                       "      2 'Meetings' -1 -1\n"
                       "      1 'Family' -1 -1\n"
                       "      0 'Music' -1 -1\n"
                       "      1 'Concerts' -1 -1\n"
                       "      0 'Recordings' -1 -1\n"
                       "      0 'Downloads' -1 -1\n"
                       "      0 'Snapshots' -1 -1";
    for (const char* f : MoreFolders)
        text += std::string("\n      0 '") + f + "' -1 -1";
    return text + ")\n  end\n";
}

// Opens and selects in the demo's tree and list view and scrolls the list,
// so that a shot shows the bars in use, and adds two custom colours.
template <class TDemoForm>
void PrepareDemoViews(TDemoForm* Demo)
{
    Demo->Tree1->Items()->GetFirstNode()->Expand(true);
    Demo->Tree1->Items()->GetFirstNode()->getNextSibling()->SetSelected(true);
    Demo->List1->Items()->Item(3)->SetSelected(true);
    Demo->List1->UpDateScrollBars();
    Demo->ListVBar->SetPosition(2);
    Demo->Tree1->UpDateScrollBars();
    Demo->Custom1->AddColor(0x00FF00);
    Demo->Custom1->AddColor(0xFF8000);
}

// The rows of the demos' report list view: the first Count (at most 25)
// files of a conversion queue with their sizes and states.
inline std::string DemoFileItemsText(int Count)
{
    static const char* const kNames[] = {
        "holiday.mp4", "interview.mkv", "song.ogg",    "lecture.avi",  "trailer.webm", "concert.mp4",
        "clip.mov",    "podcast.mp3",   "birthday.mkv", "drone.mp4",   "screencast.webm", "wedding.avi",
        "demo.mp4",    "news.ts",       "cartoon.mkv", "sports.mp4",   "travel.mov",   "voice.wav",
        "game.mp4",    "family.avi",    "nature.mkv",  "music.flac",   "talk.mp4",     "match.ts",
        "recital.ogg"};
    static const char* const kStates[] = {"Done", "Queued", "Converting"};
    std::string text = "    ItemData = (";
    for (int i = 0; i < Count && i < 25; ++i)
        text += std::string("\n      '") + kNames[i] + "' -1 2 '" + std::to_string(10 + 37 * i) + " MB' '" +
                kStates[i % 3] + "'";
    return text + ")\n";
}

// An image list of 16-pixel pictures, a filled circle of each colour.
inline TCustomImageList* MakeDotImages(std::initializer_list<TColor> Colours)
{
    TCustomImageList* list = TCustomImageList::CreateSize(16, 16);
    for (TColor c : Colours) {
        TBitmap b;
        b.SetSize(16, 16);
        b.Canvas()->Brush()->SetColor(c);
        b.Canvas()->Ellipse(2, 2, 14, 14);
        list->Add(&b, nullptr);
    }
    return list;
}

// Saves the screen area R as the shot Name.
inline void SaveScreenRect(const TRect& R, const std::string& Name)
{
    EXPECT_TRUE(SaveScreenArea(R.left, R.top, R.right - R.left, R.bottom - R.top, Name));
}

// The X display session a demo shows in: when there is a display, the
// headless state is reset and the X back-end selected; Close frees the demo
// and goes back to a fresh headless state.
class TX11DemoSession : public X11TestSession {
public:
    TX11DemoSession()
    {
        if (Ok()) {
            HeadlessReset();
            Select();
        }
    }
    void Close(TControl* Demo)
    {
        Demo->Free();
        Application->ProcessMessages();
        Release();
        HeadlessReset();
    }
};

}  // namespace tarnello::test
