// Where every piece of Skin/Skin.bmp lies: the one table the generator draws from and the program
// blits from, 1:1 at fixed coordinates, so a piece must stay exactly where it is.
//
// Strips hold five cells side by side (normal, hover, pressed, disabled, shape); the shape cell
// is white where the button is transparent. Sprites sit on the key colour RGB(255, 0, 153)
// (the slider thumbs on whatever their top-left pixel is).
#pragma once

namespace skin {

struct Box {
  int x, y, w, h;
};
// A strip of five cells of w x h from (x, y).
struct Strip {
  int x, y, w, h;
};

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
// The tool window's picture is drawn as if a menu bar of this height stood at its top.
constexpr int kMenuOffset = 19;

// ---- Take manager (the recorder, left half of the take-player window) ----
constexpr Strip kScreenModeWindow{0, 0, 49, 42};   // screen button in the window mode: "SCREEN"
constexpr Strip kScreenModeFull{0, 42, 49, 42};    // screen button in full-screen modes: back to "WINDOW"
constexpr Strip kSceneWindowToggle{0, 84, 49, 16};  // shows or hides the scene-select window
constexpr Strip kToolWindowToggle{245, 0, 14, 58};  // shows or hides the tool window
constexpr Strip kRecord{0, 100, 28, 20};
constexpr Strip kStop{140, 100, 34, 20};
constexpr Strip kPlay{0, 120, 64, 20};
constexpr Strip kLoopOn{245, 58, 21, 20};   // loop check button while checked
constexpr Strip kLoopOff{350, 58, 21, 20};  // loop check button while unchecked
constexpr Strip kOpenFile{245, 78, 22, 20};  // open a take file; also the sound-track button
constexpr Box kSoundLamp{315, 12, 17, 15};   // lit "sound drives a layer" lamp (sprite)
constexpr Box kMouseLamp{315, 27, 15, 17};   // lit "mouse drives a layer" lamp (sprite)
constexpr Box kDigit0{315, 44, 5, 9};        // time digits 0-9, each 5 wide, side by side
constexpr Box kSegmentLow{315, 0, 5, 6};     // lit level segments 1-6 and the transition lamp
constexpr Box kSegmentHigh{315, 6, 5, 6};    // lit level segments 7-9 and the accent lamp
constexpr Box kTakeManager{0, 480, 320, 90};  // the pane's picture

// Places inside the take manager the picture prepares for (window coordinates).
constexpr Box kTmSoundLamp{122, 24, 17, 15};
constexpr Box kTmMouseLamp{147, 22, 15, 17};
constexpr int kTmDigitsY = 50;
constexpr int kTmMinutesX = 114, kTmSecondsX = 135, kTmHundredthsX = 156;
constexpr int kTmMeterX = 113, kTmMeterY = 72;  // ten 5 x 6 segments every 6 pixels
constexpr Box kTmTransitionLamp{160, 67, 5, 6};
constexpr Box kTmAccentLamp{167, 67, 5, 6};
constexpr Box kTmTakeTitle{210, 40, 50, 20};
constexpr Box kTmSoundTitle{210, 64, 80, 20};
constexpr Box kTmRecord{178, 16, 28, 20}, kTmStop{211, 16, 34, 20}, kTmPlay{250, 16, 64, 20};
constexpr Box kTmScreen{7, 26, 49, 42}, kTmScenes{7, 68, 49, 16}, kTmTool{56, 26, 14, 58};
constexpr Box kTmLoop{268, 40, 21, 20}, kTmOpen{292, 40, 22, 20}, kTmSound{292, 64, 22, 20};

// ---- Public controller (right half of the take-player window) ----
constexpr Strip kTap{0, 140, 62, 43};
constexpr Strip kTempoUp{320, 120, 20, 9};
constexpr Strip kTempoDown{320, 129, 20, 9};
constexpr Strip kAssign[3] = {{0, 183, 27, 26}, {135, 183, 27, 26}, {270, 183, 27, 26}};  // slot 1-3
constexpr Box kPublic{320, 480, 320, 90};
constexpr Box kPcTempo{0, 16, 40, 20};          // the tempo box the pane draws
constexpr int kPcSlotX = 68, kPcSlotY = 6, kPcSlotRight = 293;  // slot rows of 26

// ---- Scene select window ----
constexpr Box kSceneSelect{0, 570, 640, 170};
constexpr Strip kStore{0, 209, 86, 17};
constexpr Strip kClear{0, 226, 86, 17};
constexpr Strip kSceneMenu{0, 243, 110, 17};
constexpr int kSsGridX = 43, kSsGridY = 4, kSsPitch = 50, kSsCell = 44;  // 12 x 3 slots
constexpr Box kSsTitle{540, 150, 100, 20};
constexpr Box kSsStore{43, 149, 86, 17}, kSsClear{136, 149, 86, 17}, kSsMenu{418, 149, 110, 17};

// ---- Media pane ----
constexpr Strip kMediaMenu{0, 260, 110, 17};
constexpr Strip kCategory{0, 277, 80, 17};  // category tabs; the button writes the name
constexpr int kMediaPaneY = 461;            // the pane's picture starts at skin (640, 461)
constexpr int kMediaGridX = 648, kMediaGridY = 484, kMediaPitch = 47, kMediaCell = 45;
constexpr Box kMpTitle{120, 260, 120, 20};

// ---- Scroll bar of the property editor ----
constexpr Strip kScrollUp{0, 295, 13, 13};
constexpr Strip kScrollDown{0, 308, 13, 13};
constexpr Box kScrollThumb{65, 295, 17, 46};
constexpr Box kScrollThumbHover{82, 295, 17, 46};
constexpr Box kScrollTrack{872, 205 + kMenuOffset, 17, 160};

// ---- Scene control pane ----
constexpr Strip kApply{150, 295, 68, 20};
constexpr Strip kPlayModeOn{150, 315, 68, 22};   // shown in play mode (20 rows visible)
constexpr Strip kPlayModeOff{150, 335, 68, 22};  // shown in edit mode (20 rows visible)
constexpr Box kTransitionArrow{490, 295, 16, 20};   // three states side by side
constexpr Box kTransitionThumb{490, 315, 17, 14};   // hover thumb to its right
constexpr Box kTransitionCombo{650, 411, 138, 20};  // combo field; text from x 60
constexpr Box kTransitionTime{682, 422 + kMenuOffset, 105, 14};  // slider track, no margins
constexpr Box kScPreview{158, 20, 80, 60};

// ---- Property editor rows ----
constexpr Box kRowSlider{64, 355, 161, 26};   // float value: margins 28 / 27, thumb y 6
constexpr Box kRowCheck{64, 381, 161, 26};    // on/off value, also the vector value's field
constexpr Box kRowString{64, 407, 161, 26};   // text value: edit at 16..-42, 4..-4
constexpr Box kRowCombo{64, 433, 161, 26};    // choice and colour values: text 20..-40
constexpr Box kCheckOff{225, 355, 36, 18};    // sprite; the checked one lies below it
constexpr Box kCheckOn{225, 373, 36, 18};
constexpr Box kRowArrow{225, 409, 20, 18};    // three states side by side
constexpr Box kRowThumb{225, 427, 13, 12};    // hover thumb to its right
constexpr Strip kRowLabel{225, 439, 65, 26};  // value names; the button writes the name
// The slider's own background: its row without the row's last column.
constexpr Box kRowSliderTrack{kRowSlider.x, kRowSlider.y, kRowSlider.w - 1, kRowSlider.h};

// ---- Tool window panes (skin x 640, y = pane y + menu offset) ----
constexpr int kToolX = 640, kToolWidth = 250;
constexpr int kLayerPaneY = 0, kLayerPaneH = 190;
constexpr int kPropertyPaneY = 190, kPropertyPaneH = 160;
constexpr int kScenePaneY = 350, kScenePaneH = 92;
constexpr int kMediaPaneH = 280;
constexpr Box kPropertyView{644, 212 + kMenuOffset, 226, 130};
constexpr int kLayerCellX = 7, kLayerPitch = 37;  // icon columns of the layer selector

// ---- Splash picture (bitmap resource 132, 8 bits per pixel) ----
constexpr int kSplashWidth = 316, kSplashHeight = 236;

}  // namespace skin
