// What the conformance probe's groups of cases share.
#pragma once
#include <string>

// One case's answer: a line starting with the case's name.
void Line(const std::string& name, const std::string& text);

// The dialog manager (probe_dialogs.cpp): cursors, focus, keys and painting in a dialog.
void ProbeDialogs();
