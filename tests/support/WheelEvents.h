#pragma once

class QWidget;

// Turns the mouse wheel over the middle of `w` as the window system would deliver it
// (spontaneous, so the application passes an unaccepted wheel on to the parents).
// `notches` > 0 turns away from the user (up).
void turnWheel(QWidget* w, int notches);
