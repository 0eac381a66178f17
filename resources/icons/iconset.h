#pragma once
// The environment's own icon set: SVG drawings on a 16-pixel grid, compiled into the program and
// looked up by command id, project-tree image index or instruction-tree image. An icon is drawn
// at the size and pixel ratio it is shown at, so it stays sharp at any scale, and it follows the
// palette: under a dark window colour its ink turns light and its paper dark.
#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>

// Instruction-tree kinds, as the instruction pane numbers them.
enum EIconTreeKind { emIconTreeLD = 1, emIconTreeIL = 2, emIconTreeSFC = 3, emIconTreeModules = 4 };

// A drawing of the set by name (file name without ".svg"); a null icon for an unknown name.
QIcon g_IconByName(const QString& name);
// The drawing of a command's button and menu item; empty / null when the command has none.
QString g_CommandIconName(unsigned int commandId);
QIcon g_CommandIcon(unsigned int commandId);
// The 36 images of the project tree (0-35); a null icon outside.
QString g_ProjectTreeIconName(int image);
QIcon g_ProjectTreeIcon(int image);
constexpr int kProjectTreeImageCount = 36;
// The images of the instruction tree of a kind: image 0 is the group (the model in the module
// tree), the others the entries as the tree numbers them (for ladder: element type + 1).
QString g_InstructionTreeIconName(int kind, int image);
QIcon g_InstructionTreeIcon(int kind, int image);

// Every drawing of the set and every command that has one (tests walk them).
QStringList g_IconNames();
QList<unsigned int> g_IconCommandIds();
// The drawing's SVG text as it is rendered for a light or a dark palette; empty when unknown.
QByteArray g_IconSvg(const QString& name, bool dark);
// Whether icons are drawn for a dark palette now (the application palette's window colour).
bool g_IconsUseDarkInk();
