// A small dialog of buttons, check boxes, an editable combo box and a
// read-only edit, laid out in dialog units. Its clicks, selection changes
// and close requests come back as events that the owner feeds to its window
// procedure. The real backend is GTK 3: it turns the units into pixels by
// the font GTK draws with and makes room for every widget's natural size.
// Tests drive a fake. Texts are CP932 bytes; the GTK backend converts at the
// edge.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class DialogControlKind { Button, DefaultButton, CheckBox, GroupBox, Label, ComboEdit, ReadOnlyEdit };

struct DialogControlLayout {
  int id = -1;  // -1: no id (labels and group boxes)
  DialogControlKind kind = DialogControlKind::Label;
  std::string text;
  int x = 0, y = 0, w = 0, h = 0;  // dialog units
};

struct DialogLayout {
  std::string title;
  int width = 0, height = 0;  // dialog units
  std::vector<DialogControlLayout> controls;
};

// The measures a backend takes from its toolkit: the dialog font's average
// character width and height in pixels (a dialog unit is a quarter of the
// first and an eighth of the second), and per control of the layout, in its
// order, the smallest size that shows it whole. A group box also gives the
// room its frame and title take from the top and from the other sides.
struct DialogMeasures {
  int charWidth = 0, charHeight = 0;
  struct Control {
    int naturalW = 0, naturalH = 0;
    int insetTop = 0, insetSide = 0;  // group boxes only
  };
  std::vector<Control> controls;
};

struct DialogRect {
  int x = 0, y = 0, w = 0, h = 0;
};
struct DialogPixels {
  int width = 0, height = 0;     // the client area
  std::vector<DialogRect> controls;  // in the layout's order
};

// Dialog units to pixels by the dialog font, every control at least its
// natural size. A control that grows pushes what lies to its right or below
// it, group boxes grow around what they hold, and edges that share a
// position in dialog units keep sharing it, so columns and rows stay
// aligned. No distance shrinks below its size in dialog units.
DialogPixels LayOutDialog(const DialogLayout& layout, const DialogMeasures& measures);
// One dialog unit count in pixels across (quarters of charWidth) and down
// (eighths of charHeight), rounded to nearest.
int DialogUnitsToPixelsX(int units, int charWidth);
int DialogUnitsToPixelsY(int units, int charHeight);

struct DialogEvent {
  enum Type { Command, Close } type = Command;
  int id = 0;
  int notification = 0;  // kBnClicked or kCbnSelChange
};
constexpr int kBnClicked = 0;
constexpr int kCbnSelChange = 1;

// The controls of one dialog. Calls on an id that is not there do nothing
// (getters answer 0, -1 or "").
class DialogControls {
 public:
  virtual bool Has(int id) = 0;
  virtual void SetCheck(int id, bool checked) = 0;
  virtual bool GetCheck(int id) = 0;
  // Inserts at pos (-1 or past the end appends), whatever the sorted style.
  virtual void ComboInsert(int id, int pos, std::string_view text) = 0;
  // An index outside the list leaves no selection. Sends no event.
  virtual void ComboSetCurSel(int id, int index) = 0;
  // -1 when nothing is selected or the user typed into the edit field.
  virtual int ComboGetCurSel(int id) = 0;
  virtual void SetText(int id, std::string_view text) = 0;
  virtual std::string GetText(int id) = 0;
  // Removes the dialog; later calls do nothing.
  virtual void Destroy() = 0;
  virtual bool Destroyed() = 0;
  // The next event, without waiting; false when there is none.
  virtual bool PollEvent(DialogEvent* out) = 0;

 protected:
  ~DialogControls() = default;
};

// GTK 3 dialog, shown at once. Null when there is no display or GTK is
// missing from the build.
class GtkDialogHandle;
std::unique_ptr<GtkDialogHandle> CreateGtkDialog(const DialogLayout& layout);
// What a GTK dialog shows, read back from its widgets for tests: each
// control's allocation in window coordinates, its natural size, and how
// its text fits.
struct DialogControlGeometry {
  int id = -1;
  DialogControlKind kind = DialogControlKind::Label;
  std::string text;  // CP932, as in the layout
  DialogRect alloc;
  int naturalW = 0, naturalH = 0;
  int textLines = 0;  // lines its text is drawn on (0: no text)
  int textW = 0;      // the widest text it shows (entries: every list item)
  int textRoom = 0;   // the width its text is given
};
struct DialogGeometry {
  int windowW = 0, windowH = 0;
  int charWidth = 0, charHeight = 0;
  std::vector<DialogControlGeometry> controls;  // in the layout's order
  std::vector<int> focusOrder;                  // indexes into controls
};
class GtkDialogHandle {
 public:
  virtual ~GtkDialogHandle() = default;
  virtual DialogControls* controls() = 0;
  // Runs pending GTK work first, so the geometry is what is on screen.
  virtual DialogGeometry Geometry() = 0;
};
// Message boxes through GTK (for the launcher); false when GTK has no display.
bool InstallGtkMsgBoxSink();

// In-memory controls built from a layout; tests edit them as a user would.
class FakeDialog final : public DialogControls {
 public:
  explicit FakeDialog(const DialogLayout& layout);

  bool Has(int id) override;
  void SetCheck(int id, bool checked) override;
  bool GetCheck(int id) override;
  void ComboInsert(int id, int pos, std::string_view text) override;
  void ComboSetCurSel(int id, int index) override;
  int ComboGetCurSel(int id) override;
  void SetText(int id, std::string_view text) override;
  std::string GetText(int id) override;
  void Destroy() override { destroyed_ = true; }
  bool Destroyed() override { return destroyed_; }
  bool PollEvent(DialogEvent* out) override;

  // What a user does: each queues the event the real dialog would send.
  void Click(int id);
  void Toggle(int id);
  void SelectCombo(int id, int index);
  void TypeIntoCombo(int id, std::string_view text);
  void PressClose();
  void Remove(int id) { controls_.erase(id); }
  std::vector<std::string> ComboItems(int id);

 private:
  struct Control {
    DialogControlKind kind;
    std::string text;
    bool checked = false;
    std::vector<std::string> items;
    int sel = -1;
  };
  Control* Find(int id);
  std::map<int, Control> controls_;
  std::vector<DialogEvent> events_;
  bool destroyed_ = false;
};

}  // namespace plat
