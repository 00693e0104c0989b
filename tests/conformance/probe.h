// What the conformance probe's groups of cases share.
#pragma once
#include <string>

// One case's answer: a line starting with the case's name.
void Line(const std::string& name, const std::string& text);

// The dialog manager (probe_dialogs.cpp): cursors, focus, keys and painting in a dialog.
void ProbeDialogs();

// Links (probe_links.cpp): made before the run on both sides on the same names (compare.sh in
// the Wine prefix, PlantLinks on winsim), below the probe's folder (with its final backslash).
void PlantLinks(const std::string& probeFolder);
void ProbeLinks(const std::string& probeFolder);
