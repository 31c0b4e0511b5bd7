#pragma once

// The desktop's style, with the keyboard focus shown on every control that takes it. Styles
// draw no focus on an item view (an empty list shows none at all), and a focused default
// button as an unfocused one: whoever works by the keyboard must see where the keys go.
void ShowKeyboardFocus();
