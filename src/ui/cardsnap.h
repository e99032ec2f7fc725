#pragma once
// Size snapping of card windows: widths in steps of 8 pixels, the controls area in rows of 22.
// Integer division truncates toward zero, as the card designs were made with it.

// AFrame: window width minus client width; AWidth: the requested window width.
inline int SnapCardWidth(int AFrame, int AWidth) {
  return AFrame + ((AWidth + 4 - AFrame) / 8) * 8;
}

// AFrame: window height minus client height; AButtons: the button row's height.
inline int SnapCardHeight(int AFrame, int AHeight, int AButtons, bool ADetails) {
  if (ADetails) return AFrame + ((AHeight - AFrame - AButtons + 4) / 8) * 8 + AButtons;
  return AFrame + ((AHeight - AFrame - AButtons - 16 + 11) / 22) * 22 + AButtons + 16;
}

// The upper panel's height while the splitter is dragged.
inline int SnapCardSplitter(int AHeight) {
  return ((AHeight - 16 + 11) / 22) * 22 + 16;
}
