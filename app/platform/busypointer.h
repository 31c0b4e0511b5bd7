#pragma once

// The mouse pointer over the whole program: the hourglass during long work, and back to the
// normal pointer however many times the hourglass was asked for.
void ShowHourglass();
void RestoreNormalPointer();
