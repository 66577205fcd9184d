#pragma once
// Wires the main window to the units that do its work: the queue grid's
// painting and item operations, the output panel with its parameter grid
// and the settings form's lists, the profile picker, and the preview with
// the engine's player and snapshots. Everything goes through the main
// window's hooks, so the window itself stays free of these units.

class TMainForm;
class TPreviewPanel;
class TDIRudidi;

// Fills the queue, output-panel, settings, picker and preview hooks of
// MainFormHooks(). Called once before the windows are made.
void InstallQueueHooks();

// The selected queue item's preset as the profile field shows it: its
// title in the label and its category's icon.
void ShowCurrentPreset(TMainForm& Form);
// Ends the boxes open over the queue and the parameter grid (the title
// being renamed, a value of the current preset), each value taken for the
// row or the preset its box was opened on.
void EndOpenBoxes(TMainForm& Form);

// Gives the main preview's player its private SDL copy (number 0) when it
// has none; false after the events log's line and the error report.
bool PrepareMainPreviewSDL(TMainForm& Form);

// The main window's preview and the engine player it drives (a test gives
// the preview a port to that player that needs no SDL copy).
TPreviewPanel& MainPreview(TMainForm& Form);
TDIRudidi& MainPreviewPlayer(TMainForm& Form);
