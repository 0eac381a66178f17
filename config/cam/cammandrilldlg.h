#pragma once
// The cam-switch table of an older cam record: element groups and their switch points, with
// the forward and backward actions and the D-register mirror.
#include <QString>

class QWidget;
struct tagCamSwitchSet;

// Runs the dialog on the live switch set and rewrites it on OK (true). unit: 0 pulses, 1
// millimetres; masterLength: the cam editor's master length text, the upper limit of positions.
bool g_RunCamMandrillDlg(tagCamSwitchSet* set, int unit, const QString& masterLength, bool editable, QWidget* parent);
