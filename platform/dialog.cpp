/*
 * Runs a dialog described in dialog units, either as a scripted fake or as a real GTK window. Both
 * keep controls by id and queue user actions as events that the owner collects with PollEvent.
 * LayOutDialog turns the units into pixels from measured font and widget sizes, pushing controls
 * apart where text needs more room; the GTK dialog runs it again whenever its contents or style
 * change. Message boxes share the GTK start-up and the termination flag with the dialog. Without
 * GTK the two creation functions report failure.
 */
#include "platform/dialog.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>

#include "platform/msgbox.h"
#include "platform/text.h"

#ifdef BW_HAVE_GTK
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#endif

namespace plat {

// ---- fake ---------------------------------------------------------------

FakeDialog::FakeDialog(const DialogLayout& layout) {
  for (const DialogControlLayout& c : layout.controls) {
    // A negative id marks a control nobody addresses, such as a static label, so the fake doesn't
    // keep it.
    if (c.id < 0) continue;
    Control ctl;
    ctl.kind = c.kind;
    ctl.text = c.text;
    controls_[c.id] = ctl;
  }
}

// Once the dialog is destroyed no control is found, so setters do nothing and getters give their
// empty answers.
FakeDialog::Control* FakeDialog::Find(int id) {
  if (destroyed_) return nullptr;
  auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : &it->second;
}

bool FakeDialog::Has(int id) { return Find(id) != nullptr; }
void FakeDialog::SetCheck(int id, bool checked) {
  if (Control* c = Find(id)) c->checked = checked;
}
bool FakeDialog::GetCheck(int id) {
  Control* c = Find(id);
  return c && c->checked;
}
void FakeDialog::ComboInsert(int id, int pos, std::string_view text) {
  Control* c = Find(id);
  if (!c) return;
  // A position outside the list appends, so -1 adds at the end.
  if (pos < 0 || size_t(pos) > c->items.size()) pos = int(c->items.size());
  c->items.insert(c->items.begin() + pos, std::string(text));
}
void FakeDialog::ComboSetCurSel(int id, int index) {
  Control* c = Find(id);
  if (!c) return;
  bool valid = index >= 0 && size_t(index) < c->items.size();
  // An invalid index clears both the selection and the edit text.
  c->sel = valid ? index : -1;
  c->text = valid ? c->items[size_t(index)] : "";
}
int FakeDialog::ComboGetCurSel(int id) {
  Control* c = Find(id);
  return c ? c->sel : -1;
}
void FakeDialog::SetText(int id, std::string_view text) {
  if (Control* c = Find(id)) c->text = std::string(text);
}
std::string FakeDialog::GetText(int id) {
  Control* c = Find(id);
  return c ? c->text : "";
}
bool FakeDialog::PollEvent(DialogEvent* out) {
  if (events_.empty()) return false;
  *out = events_.front();
  events_.erase(events_.begin());
  return true;
}
void FakeDialog::Click(int id) {
  if (Find(id)) events_.push_back({DialogEvent::Command, id, kBnClicked});
}
void FakeDialog::Toggle(int id) {
  if (Control* c = Find(id)) {
    c->checked = !c->checked;
    events_.push_back({DialogEvent::Command, id, kBnClicked});
  }
}
// Plays the user's pick: unlike ComboSetCurSel it also queues the selection event, and an index
// outside the list is ignored.
void FakeDialog::SelectCombo(int id, int index) {
  Control* c = Find(id);
  if (!c || index < 0 || size_t(index) >= c->items.size()) return;
  ComboSetCurSel(id, index);
  events_.push_back({DialogEvent::Command, id, kCbnSelChange});
}
// Typed text drops the selection and queues no event, matching the GTK dialog, which reports only
// picks from the list.
void FakeDialog::TypeIntoCombo(int id, std::string_view text) {
  if (Control* c = Find(id)) {
    c->sel = -1;
    c->text = std::string(text);
  }
}
void FakeDialog::PressClose() {
  if (!destroyed_) events_.push_back({DialogEvent::Close, 0, 0});
}
std::vector<std::string> FakeDialog::ComboItems(int id) {
  Control* c = Find(id);
  return c ? c->items : std::vector<std::string>{};
}

// ---- layout -------------------------------------------------------------

namespace {

// Rounds halves away from zero: 7 x 6 / 4 is 10.5 and gives 11, and -7 gives -11. The 64-bit
// product can't overflow, and a zero or negative divisor gives 0.
int MulDivRound(int v, int num, int den) {
  if (den <= 0) return 0;
  int64_t p = int64_t(v) * num;
  return int(p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den));
}

// A closed combo box is one line high; its height in the layout is the
// height of its open list.
constexpr int kComboEditHeightDu = 13;

// The edges of one axis, keyed by their position in dialog units (near:
// left or top, far: right or bottom), and constraints "edge >= edge +
// offset" between them, solved as longest paths from their positions.
class Axis {
 public:
  explicit Axis(int (*toPixels)(int, int), int charSize) : toPixels_(toPixels), charSize_(charSize) {}
  // Positions are converted and lengths derived from them. With a character width of 6, unit 1 is
  // at pixel 2 and unit 2 at pixel 3, so the span between them is 1, though one unit converted
  // alone gives 2.
  int Px(int du) const { return toPixels_(du, charSize_); }
  // The distance between two positions, rounded as the positions are.
  int Span(int from, int to) const { return Px(to) - Px(from); }
  // Controls that share a position share one edge, so what pushes one of them moves the others and
  // they stay aligned. Near and far edges at the same position are kept apart, because a control
  // may grow away from its neighbour there.
  int Edge(int du, bool far) {
    auto key = std::make_pair(du, far);
    auto it = index_.find(key);
    if (it != index_.end()) return it->second;
    index_[key] = int(value_.size());
    value_.push_back(Px(du));
    return int(value_.size()) - 1;
  }
  void AtLeast(int edge, int from, int offset) {
    // A frame and a control inside it can share an edge. A rule from that edge to itself with a
    // positive offset would push it further on every pass and never settle.
    if (edge != from) rules_.push_back({edge, from, offset});
  }
  // Values start at their unrounded-up positions and only rise, each rule lifting its edge to the
  // least value it allows. The result is the smallest shift that meets the rules, and a layout
  // with enough room keeps its original places.
  void Solve() {
    // Every rule leads from an edge to one further along in a sane layout,
    // so this settles in a few passes; the bound only stops a broken one.
    for (size_t pass = 0; pass <= value_.size(); ++pass) {
      bool changed = false;
      for (const Rule& r : rules_) {
        int v = value_[size_t(r.from)] + r.offset;
        if (value_[size_t(r.edge)] < v) {
          value_[size_t(r.edge)] = v;
          changed = true;
        }
      }
      if (!changed) break;
    }
  }
  int Value(int edge) const { return value_[size_t(edge)]; }

 private:
  struct Rule {
    int edge, from, offset;
  };
  int (*toPixels_)(int, int);
  int charSize_;
  std::map<std::pair<int, bool>, int> index_;
  std::vector<int> value_;
  std::vector<Rule> rules_;
};

struct DuRect {
  int x0, y0, x1, y1;
};

// Touching borders count as inside, and so do equal rectangles.
bool Inside(const DuRect& in, const DuRect& out) {
  return in.x0 >= out.x0 && in.y0 >= out.y0 && in.x1 <= out.x1 && in.y1 <= out.y1;
}

}  // namespace

int DialogUnitsToPixelsX(int units, int charWidth) { return MulDivRound(units, charWidth, 4); }
int DialogUnitsToPixelsY(int units, int charHeight) { return MulDivRound(units, charHeight, 8); }

// Builds rules in three steps: each control's minimum size, then for each pair either containment
// or order, then both axes are solved separately and read back as rectangles. Controls only move
// right or down and grow, so the order the layout gives them survives a larger font.
DialogPixels LayOutDialog(const DialogLayout& layout, const DialogMeasures& measures) {
  const size_t n = layout.controls.size();
  std::vector<DuRect> du(n);
  for (size_t i = 0; i < n; ++i) {
    const DialogControlLayout& c = layout.controls[i];
    int h = c.kind == DialogControlKind::ComboEdit ? std::min(c.h, kComboEditHeightDu) : c.h;
    du[i] = {c.x, c.y, c.x + c.w, c.y + h};
  }
  auto measure = [&](size_t i) {
    // Controls without a measurement get default values, so measures may hold fewer entries than
    // the layout.
    return i < measures.controls.size() ? measures.controls[i] : DialogMeasures::Control{};
  };
  Axis ax(DialogUnitsToPixelsX, measures.charWidth), ay(DialogUnitsToPixelsY, measures.charHeight);
  std::vector<int> left(n), right(n), top(n), bottom(n);
  for (size_t i = 0; i < n; ++i) {
    left[i] = ax.Edge(du[i].x0, false);
    right[i] = ax.Edge(du[i].x1, true);
    top[i] = ay.Edge(du[i].y0, false);
    bottom[i] = ay.Edge(du[i].y1, true);
    DialogMeasures::Control m = measure(i);
    // The larger of the laid-out and the natural size wins: 50 units from position 0 at character
    // width 6 are 75 pixels, but a caption that needs 90 makes the control 90 wide.
    ax.AtLeast(right[i], left[i], std::max(ax.Span(du[i].x0, du[i].x1), m.naturalW));
    ay.AtLeast(bottom[i], top[i], std::max(ay.Span(du[i].y0, du[i].y1), m.naturalH));
  }
  auto isGroup = [&](size_t i) { return layout.controls[i].kind == DialogControlKind::GroupBox; };
  for (size_t a = 0; a < n; ++a) {
    for (size_t b = a + 1; b < n; ++b) {
      const DuRect &ra = du[a], &rb = du[b];
      size_t group = n, inner = n;
      if (isGroup(a) && Inside(rb, ra)) group = a, inner = b;
      else if (isGroup(b) && Inside(ra, rb)) group = b, inner = a;
      if (group < n) {
        // The frame holds its contents with at least its own margins.
        const DuRect &g = du[group], &c = du[inner];
        DialogMeasures::Control m = measure(group);
        ax.AtLeast(left[inner], left[group], std::max(ax.Span(g.x0, c.x0), m.insetSide));
        ax.AtLeast(right[group], right[inner], std::max(ax.Span(c.x1, g.x1), m.insetSide));
        ay.AtLeast(top[inner], top[group], std::max(ay.Span(g.y0, c.y0), m.insetTop));
        ay.AtLeast(bottom[group], bottom[inner], std::max(ay.Span(c.y1, g.y1), m.insetSide));
        continue;
      }
      // A positive value is the length shared on that axis, zero or less a gap. Two rows at x 10
      // to 60, one at y 10 to 20 and the next at 19 to 29, overlap by 50 and 1, so they count as a
      // column despite the shared unit.
      int overlapX = std::min(ra.x1, rb.x1) - std::max(ra.x0, rb.x0);
      int overlapY = std::min(ra.y1, rb.y1) - std::max(ra.y0, rb.y0);
      // Neighbours in a column (or rows that touch by a unit or two) stay
      // one under the other; neighbours in a row stay side by side.
      if (overlapX > 0 && (overlapY <= 0 || overlapY <= overlapX)) {
        // The upper control is the one that starts higher; on a tie it is the one that ends
        // higher, so a pair gets one direction and no loop.
        bool aFirst = ra.y0 < rb.y0 || (ra.y0 == rb.y0 && ra.y1 <= rb.y1);
        size_t up = aFirst ? a : b, down = aFirst ? b : a;
        // The gap between the two is kept. Where they overlapped by a unit or two the span is
        // negative and 0 is used, so the lower one starts where the upper one ends.
        ay.AtLeast(top[down], bottom[up], std::max(0, ay.Span(du[up].y1, du[down].y0)));
      } else if (overlapY > 0) {
        bool aFirst = ra.x0 < rb.x0 || (ra.x0 == rb.x0 && ra.x1 <= rb.x1);
        size_t l = aFirst ? a : b, r = aFirst ? b : a;
        ax.AtLeast(left[r], right[l], std::max(0, ax.Span(du[l].x1, du[r].x0)));
        // A label beside the control it names moves down with it, so the
        // two stay on one line.
        auto isLabel = [&](size_t i) { return layout.controls[i].kind == DialogControlKind::Label; };
        if (isLabel(a) != isLabel(b) && !isGroup(a) && !isGroup(b)) {
          size_t label = isLabel(a) ? a : b, other = isLabel(a) ? b : a;
          // The rule works one way: the label follows the control, but a label that is pushed down
          // doesn't pull the control along. A label that starts higher than the control gets no
          // rule.
          if (du[label].y0 >= du[other].y0)
            ay.AtLeast(top[label], top[other], ay.Span(du[other].y0, du[label].y0));
        }
      }
    }
  }
  ax.Solve();
  ay.Solve();
  DialogPixels out;
  out.controls.resize(n);
  int farX = 0, farY = 0, duFarX = 0, duFarY = 0;
  for (size_t i = 0; i < n; ++i) {
    DialogRect& r = out.controls[i];
    r.x = ax.Value(left[i]);
    r.y = ay.Value(top[i]);
    r.w = ax.Value(right[i]) - r.x;
    r.h = ay.Value(bottom[i]) - r.y;
    farX = std::max(farX, r.x + r.w);
    farY = std::max(farY, r.y + r.h);
    // The furthest edges are kept in dialog units too, since the original margins have to be
    // measured from them.
    duFarX = std::max(duFarX, du[i].x1);
    duFarY = std::max(duFarY, du[i].y1);
  }
  // The window grows with what it holds and keeps its margins.
  out.width = std::max(ax.Px(layout.width), farX + std::max(0, ax.Span(duFarX, layout.width)));
  // At character height 16 a layout 100 units high is 200 pixels. If its lowest control ends at
  // unit 90 but has been pushed to pixel 210, the 20 pixel margin is added back and the window
  // becomes 230 high.
  out.height = std::max(ay.Px(layout.height), farY + std::max(0, ay.Span(duFarY, layout.height)));
  return out;
}

// ---- GTK ----------------------------------------------------------------

#ifdef BW_HAVE_GTK
namespace {

// A termination request (SIGTERM, SIGINT, SIGHUP) reaches the dialog as
// its close box, and ends a message box that is open. The handlers are
// GLib's, so they run in the loop, not in the signal; being in place before
// SDL starts, they also keep SDL from taking these signals.
bool g_terminate = false;
// Set only while gtk_dialog_run is running, so a signal at another time has no box to answer.
GtkWidget* g_runningBox = nullptr;

gboolean OnTerminate(gpointer) {
  // Never cleared: from here on PollEvent reports a close and new message boxes answer themselves.
  g_terminate = true;
  if (g_runningBox) gtk_dialog_response(GTK_DIALOG(g_runningBox), GTK_RESPONSE_DELETE_EVENT);
  return G_SOURCE_CONTINUE;
}

// Runs once, and its result is kept, so a failed start without a display is not tried again.
bool InitGtk() {
  static bool ok = [] {
    if (!gtk_init_check(nullptr, nullptr)) return false;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(sig, OnTerminate, nullptr);
    return true;
  }();
  return ok;
}

void Pump() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

// The average character width and the height of the font a widget draws
// with, the way dialog units are defined: the width is that of the 52
// Latin letters, halved and rounded as the dialog manager does.
void FontCharSize(GtkWidget* widget, int* width, int* height) {
  PangoLayout* layout =
      gtk_widget_create_pango_layout(widget, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  int w = 0, h = 0;
  // The 52 letters measuring 364 pixels give 364 / 26 = 14, then (14 + 1) / 2 = 7 for the width.
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  *width = (w / 26 + 1) / 2;
  PangoContext* context = gtk_widget_get_pango_context(widget);
  PangoFontMetrics* metrics =
      pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
  int lineH = PANGO_PIXELS_CEIL(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  *height = std::max(lineH, h);
}

int TextWidth(GtkWidget* widget, const std::string& utf8) {
  PangoLayout* layout = gtk_widget_create_pango_layout(widget, utf8.c_str());
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return w;
}

int Utf8Chars(const std::string& s) { return int(g_utf8_strlen(s.c_str(), -1)); }

// The GTK window behind both interfaces. Signal handlers only queue events, and PollEvent runs the
// GTK loop and hands them out, so the owner is not called back from inside GTK. Changes that need
// more room call Relayout, and Destroy may come from the owner or the destructor.
class GtkDialogImpl final : public GtkDialogHandle, public DialogControls {
 public:
  explicit GtkDialogImpl(const DialogLayout& layout) : layout_(layout) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), Cp932ToUtf8(layout.title).c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
    // A new desktop font or scale lays the dialog out again.
    g_signal_connect(window_, "style-updated", G_CALLBACK(OnStyleUpdated), this);
    fixed_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), fixed_);
    GList* focus = nullptr;
    // Added in the layout's order, which is also the order of the focus.
    for (const DialogControlLayout& c : layout.controls) {
      GtkWidget* w = Make(c);
      gtk_fixed_put(GTK_FIXED(fixed_), w, 0, 0);
      gtk_widget_show(w);
      // Goes in for every control, so items_[i] belongs to layout_.controls[i]; Relayout and
      // Geometry match them by index.
      items_.push_back(w);
      if (c.id >= 0) widgets_[c.id] = {c.kind, w};
      // A combo box is taken whatever its own focus flag says, because the part that takes the
      // focus is inside it.
      if (gtk_widget_get_can_focus(w) || GTK_IS_COMBO_BOX(w)) focus = g_list_append(focus, w);
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(fixed_), focus);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(focus);
    gtk_widget_show(fixed_);
    Relayout();
    // Shown now, drawn at the next poll: by then the owner has filled the
    // controls and the layout has made room for what they hold.
    gtk_widget_show(window_);
  }
  ~GtkDialogImpl() override { Destroy(); }

  DialogControls* controls() override { return this; }

  bool Has(int id) override { return Find(id) != nullptr; }
  void SetCheck(int id, bool checked) override {
    if (GtkWidget* w = Find(id)) {
      if (GTK_IS_TOGGLE_BUTTON(w)) gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), checked);
    }
  }
  bool GetCheck(int id) override {
    GtkWidget* w = Find(id);
    return w && GTK_IS_TOGGLE_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
  }
  void ComboInsert(int id, int pos, std::string_view text) override {
    GtkWidget* w = Find(id);
    if (!w || !GTK_IS_COMBO_BOX_TEXT(w)) return;
    std::string utf8 = Cp932ToUtf8(text);
    gtk_combo_box_text_insert_text(GTK_COMBO_BOX_TEXT(w), pos, utf8.c_str());
    // Wide enough for its longest entry.
    GtkEntry* entry = GTK_ENTRY(gtk_bin_get_child(GTK_BIN(w)));
    // The width only grows, with one character to spare, so a short entry added later doesn't
    // shrink the box.
    gtk_entry_set_width_chars(entry, std::max(gtk_entry_get_width_chars(entry), Utf8Chars(utf8) + 1));
    Relayout();
  }
  void ComboSetCurSel(int id, int index) override {
    GtkWidget* w = Find(id);
    if (!w || !GTK_IS_COMBO_BOX_TEXT(w)) return;
    // Setting the active entry emits "changed" just as a user's pick does; the flag keeps OnSignal
    // from queuing it.
    quiet_ = true;
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(w));
    int n = gtk_tree_model_iter_n_children(model, nullptr);
    if (index >= 0 && index < n) {
      gtk_combo_box_set_active(GTK_COMBO_BOX(w), index);
    } else {
      gtk_combo_box_set_active(GTK_COMBO_BOX(w), -1);
      // Deselecting leaves the old text in the edit field, so it is cleared separately, still
      // under quiet_.
      gtk_entry_set_text(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(w))), "");
    }
    quiet_ = false;
  }
  int ComboGetCurSel(int id) override {
    GtkWidget* w = Find(id);
    return w && GTK_IS_COMBO_BOX(w) ? gtk_combo_box_get_active(GTK_COMBO_BOX(w)) : -1;
  }
  void SetText(int id, std::string_view text) override {
    GtkWidget* w = Find(id);
    if (!w) return;
    std::string utf8 = Cp932ToUtf8(text);
    // Entries and buttons take text here, and check boxes count as buttons; combo boxes, labels
    // and frames stay as they are.
    if (GTK_IS_ENTRY(w)) {
      gtk_entry_set_text(GTK_ENTRY(w), utf8.c_str());
      GtkEntry* entry = GTK_ENTRY(w);
      if (gtk_entry_get_width_chars(entry) < Utf8Chars(utf8) + 1) {
        gtk_entry_set_width_chars(entry, Utf8Chars(utf8) + 1);
        Relayout();
      }
    } else if (GTK_IS_BUTTON(w)) {
      gtk_button_set_label(GTK_BUTTON(w), utf8.c_str());
      Relayout();
    }
  }
  std::string GetText(int id) override {
    GtkWidget* w = Find(id);
    if (!w) return {};
    // The text of a combo box is in its child entry, which also holds what the user typed.
    if (GTK_IS_COMBO_BOX(w)) w = gtk_bin_get_child(GTK_BIN(w));
    if (GTK_IS_ENTRY(w)) return Utf8ToCp932(gtk_entry_get_text(GTK_ENTRY(w)));
    return {};
  }
  // Does nothing the second time. The idle relayout goes first, as it would otherwise run on this
  // object later. window_ is cleared before the widget is destroyed, so code reached from there
  // already sees a destroyed dialog. bindings_ stays until the object goes, since the signal
  // handlers hold pointers into it.
  void Destroy() override {
    if (!window_) return;
    if (relayoutSource_) g_source_remove(relayoutSource_);
    relayoutSource_ = 0;
    GtkWidget* w = window_;
    window_ = nullptr;
    fixed_ = nullptr;
    items_.clear();
    widgets_.clear();
    gtk_widget_destroy(w);
    // Lets GTK carry out the closing now, as the owner may not run the loop again.
    Pump();
  }
  bool Destroyed() override { return window_ == nullptr; }
  bool PollEvent(DialogEvent* out) override {
    Pump();
    // g_terminate stays set, so this flag limits the dialog to one Close for it.
    if (g_terminate && !terminateSent_) {
      terminateSent_ = true;
      events_.push_back({DialogEvent::Close, 0, 0});
    }
    if (events_.empty()) return false;
    *out = events_.front();
    events_.pop_front();
    return true;
  }

  DialogGeometry Geometry() override {
    DialogGeometry g;
    if (!window_) return g;
    // Sizes read before the window has settled would be those of an earlier layout.
    Settle();
    FontCharSize(window_, &g.charWidth, &g.charHeight);
    g.windowW = gtk_widget_get_allocated_width(fixed_);
    g.windowH = gtk_widget_get_allocated_height(fixed_);
    for (size_t i = 0; i < items_.size(); ++i) {
      GtkWidget* w = items_[i];
      const DialogControlLayout& c = layout_.controls[i];
      DialogControlGeometry cg;
      cg.id = c.id;
      cg.kind = c.kind;
      cg.text = c.text;
      GtkAllocation a;
      gtk_widget_get_allocation(w, &a);
      int x = 0, y = 0;
      // Places the control relative to the window, whatever containers lie between.
      gtk_widget_translate_coordinates(w, window_, 0, 0, &x, &y);
      cg.alloc = {x, y, a.width, a.height};
      Natural(w, &cg.naturalW, &cg.naturalH);
      ReadText(w, c.kind, &cg);
      g.controls.push_back(cg);
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GList* chain = nullptr;
    if (gtk_container_get_focus_chain(GTK_CONTAINER(fixed_), &chain)) {
      for (GList* l = chain; l; l = l->next) {
        auto it = std::find(items_.begin(), items_.end(), static_cast<GtkWidget*>(l->data));
        // Reports focus order as indices into the layout's control list, because controls without
        // an id have no other name.
        if (it != items_.end()) g.focusOrder.push_back(int(it - items_.begin()));
      }
      g_list_free(chain);
    }
    G_GNUC_END_IGNORE_DEPRECATIONS
    return g;
  }

 private:
  struct Item {
    DialogControlKind kind;
    GtkWidget* widget;
  };
  // Signal data that ties a widget to its control id. Each one is allocated separately, so its
  // address holds while bindings_ grows.
  struct Binding {
    GtkDialogImpl* self;
    int id;
  };

  GtkWidget* Find(int id) {
    auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second.widget;
  }

  GtkWidget* Make(const DialogControlLayout& c) {
    std::string text = Cp932ToUtf8(c.text);
    GtkWidget* w = nullptr;
    switch (c.kind) {
      case DialogControlKind::Button:
      case DialogControlKind::DefaultButton:
        w = gtk_button_new_with_label(text.c_str());
        Bind(w, "clicked", c.id);
        break;
      case DialogControlKind::CheckBox:
        // No signal is bound: the state is read with GetCheck when it is needed, and toggling
        // queues no event.
        w = gtk_check_button_new_with_label(text.c_str());
        break;
      case DialogControlKind::GroupBox:
        w = gtk_frame_new(text.c_str());
        break;
      case DialogControlKind::Label:
        // One line, as the layout gives it: the layout makes the room.
        w = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(w), 0.0f);
        gtk_label_set_single_line_mode(GTK_LABEL(w), TRUE);
        break;
      case DialogControlKind::ComboEdit:
        w = gtk_combo_box_text_new_with_entry();
        // An entry asks for a generous width by default, which would push the layout apart.
        // Starting from one character, it grows with what it is given.
        gtk_entry_set_width_chars(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(w))), 1);
        Bind(w, "changed", c.id);
        break;
      case DialogControlKind::ReadOnlyEdit:
        w = gtk_entry_new();
        gtk_editable_set_editable(GTK_EDITABLE(w), FALSE);
        gtk_entry_set_width_chars(GTK_ENTRY(w), 1);
        break;
    }
    return w;
  }

  // The size a widget asks for by itself, without the size the layout gave it.
  static void Natural(GtkWidget* w, int* width, int* height) {
    int rw = -1, rh = -1;
    gtk_widget_get_size_request(w, &rw, &rh);
    // The size set by the last Relayout would act as a minimum and hide the natural size, so a
    // control could never shrink back. It is lifted for the measurement and restored afterwards.
    gtk_widget_set_size_request(w, -1, -1);
    GtkRequisition nat{};
    gtk_widget_get_preferred_size(w, nullptr, &nat);
    gtk_widget_set_size_request(w, rw, rh);
    *width = nat.width;
    *height = nat.height;
  }

  void Relayout() {
    // Stops nested calls, should changing sizes below lead back here, and does nothing once the
    // window is gone.
    if (!window_ || relayingOut_) return;
    relayingOut_ = true;
    DialogMeasures m;
    FontCharSize(window_, &m.charWidth, &m.charHeight);
    for (size_t i = 0; i < items_.size(); ++i) {
      GtkWidget* w = items_[i];
      DialogMeasures::Control mc;
      Natural(w, &mc.naturalW, &mc.naturalH);
      if (GTK_IS_FRAME(w)) {
        // The title stands on the top edge; the other edges are a line.
        mc.insetTop = mc.naturalH;
        // Half a character, but at least 2 pixels: a character width of 7 gives 3.
        mc.insetSide = std::max(2, m.charWidth / 2);
      }
      m.controls.push_back(mc);
    }
    DialogPixels px = LayOutDialog(layout_, m);
    for (size_t i = 0; i < items_.size(); ++i) {
      const DialogRect& r = px.controls[i];
      gtk_fixed_move(GTK_FIXED(fixed_), items_[i], r.x, r.y);
      // Moving a widget is not enough: without a size request it would get its natural size
      // instead of the one the layout worked out.
      gtk_widget_set_size_request(items_[i], r.w, r.h);
    }
    gtk_widget_set_size_request(fixed_, px.width, px.height);
    relayingOut_ = false;
  }

  // Runs GTK until the window is mapped and has kept the size it was laid
  // out for over a few frames (style changes arrive with the next frame).
  void Settle() {
    int stable = 0;
    // Five good rounds in a row end the wait, and a single bad one starts the count again. The
    // limit of 200 rounds with 10 ms sleeps gives up after about two seconds.
    for (int i = 0; i < 200 && stable < 5; ++i) {
      Pump();
      int rw = 0, rh = 0;
      gtk_widget_get_size_request(fixed_, &rw, &rh);
      bool settled = gtk_widget_get_mapped(window_) && gtk_widget_get_allocated_width(fixed_) == rw &&
                     gtk_widget_get_allocated_height(fixed_) == rh;
      stable = settled ? stable + 1 : 0;
      g_usleep(10000);
    }
    Pump();
  }

  // Records the width the text needs and the width it was given, so that a caller can tell whether
  // a caption is cut off.
  static void LabelText(GtkWidget* label, DialogControlGeometry* out) {
    if (!label || !GTK_IS_LABEL(label)) return;
    PangoLayout* layout = gtk_label_get_layout(GTK_LABEL(label));
    int w = 0, h = 0;
    pango_layout_get_pixel_size(layout, &w, &h);
    out->textLines = pango_layout_get_line_count(layout);
    out->textW = w;
    out->textRoom = gtk_widget_get_allocated_width(label);
  }

  void ReadText(GtkWidget* w, DialogControlKind kind, DialogControlGeometry* out) {
    switch (kind) {
      case DialogControlKind::Label:
        LabelText(w, out);
        break;
      case DialogControlKind::Button:
      case DialogControlKind::DefaultButton:
      case DialogControlKind::CheckBox:
        LabelText(gtk_bin_get_child(GTK_BIN(w)), out);
        break;
      case DialogControlKind::GroupBox:
        LabelText(gtk_frame_get_label_widget(GTK_FRAME(w)), out);
        break;
      case DialogControlKind::ComboEdit:
      case DialogControlKind::ReadOnlyEdit: {
        GtkWidget* entry = GTK_IS_COMBO_BOX(w) ? gtk_bin_get_child(GTK_BIN(w)) : w;
        // The current text and all list entries are measured, and the widest one counts, because
        // the field has to show whichever is picked.
        std::vector<std::string> texts = {gtk_entry_get_text(GTK_ENTRY(entry))};
        if (GTK_IS_COMBO_BOX(w)) {
          GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(w));
          GtkTreeIter it;
          int column = gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(w));
          for (gboolean ok = gtk_tree_model_get_iter_first(model, &it); ok; ok = gtk_tree_model_iter_next(model, &it)) {
            gchar* s = nullptr;
            gtk_tree_model_get(model, &it, column, &s, -1);
            if (s) texts.push_back(s);
            // The model hands out a copy of the string, which has to be freed here.
            g_free(s);
          }
        }
        for (const std::string& t : texts) out->textW = std::max(out->textW, TextWidth(entry, t));
        out->textLines = 1;
        GdkRectangle area{};
        gtk_entry_get_text_area(GTK_ENTRY(entry), &area);
        out->textRoom = area.width;
        break;
      }
    }
  }

  void Bind(GtkWidget* w, const char* signal, int id) {
    bindings_.push_back(std::make_unique<Binding>(Binding{this, id}));
    g_signal_connect(w, signal, G_CALLBACK(OnSignal), bindings_.back().get());
  }

  // Tells the two sources apart by widget type: a combo box reports a selection change, and the
  // other bound widgets, the buttons, a click.
  static void OnSignal(GtkWidget* w, gpointer data) {
    auto* b = static_cast<Binding*>(data);
    if (GTK_IS_COMBO_BOX(w)) {
      // Typing into the edit field also reports "changed"; only a pick from
      // the list is a selection change.
      if (b->self->quiet_ || gtk_combo_box_get_active(GTK_COMBO_BOX(w)) < 0) return;
      b->self->events_.push_back({DialogEvent::Command, b->id, kCbnSelChange});
    } else {
      b->self->events_.push_back({DialogEvent::Command, b->id, kBnClicked});
    }
  }
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<GtkDialogImpl*>(data)->events_.push_back({DialogEvent::Close, 0, 0});
    // TRUE also stops GTK's default handler, which would destroy the window behind the owner's
    // back.
    return TRUE;  // the owner destroys it
  }
  // The window's style changes before its children's: measure them once
  // every widget has its new style.
  static void OnStyleUpdated(GtkWidget*, gpointer data) {
    auto* self = static_cast<GtkDialogImpl*>(data);
    // One idle call serves several style changes in a row.
    if (!self->relayoutSource_) self->relayoutSource_ = g_idle_add(OnRelayoutIdle, self);
  }
  static gboolean OnRelayoutIdle(gpointer data) {
    auto* self = static_cast<GtkDialogImpl*>(data);
    // Returning G_SOURCE_REMOVE ends the source, so its id is forgotten first; Destroy must not
    // remove an id that no longer exists.
    self->relayoutSource_ = 0;
    self->Relayout();
    return G_SOURCE_REMOVE;
  }
  // No dialog keyboard handling: Enter and Tab neither press a button nor
  // move the focus.
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer) {
    // TRUE ends the key press here, before GTK's own handling; other keys go on to the focused
    // control.
    switch (e->keyval) {
      case GDK_KEY_Return:
      case GDK_KEY_KP_Enter:
      case GDK_KEY_ISO_Enter:
      case GDK_KEY_Tab:
      case GDK_KEY_ISO_Left_Tab:
        return TRUE;
      default:
        return FALSE;
    }
  }

  DialogLayout layout_;
  GtkWidget* window_ = nullptr;
  GtkWidget* fixed_ = nullptr;
  std::vector<GtkWidget*> items_;  // in the layout's order
  std::map<int, Item> widgets_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::deque<DialogEvent> events_;
  bool quiet_ = false;
  bool relayingOut_ = false;
  bool terminateSent_ = false;
  guint relayoutSource_ = 0;
};

// Shows a modal box and blocks until it is answered, while the GTK loop inside keeps handling
// signals.
class GtkMsgBoxSink final : public MsgBoxSink {
 public:
  MsgBoxResult Show(std::string_view text, std::string_view caption, MsgBoxKind kind) override {
    // Ending: no new question holds the end up; the answer is the safe one.
    if (g_terminate) return kind == MsgBoxKind::YesNo ? MsgBoxResult::No : MsgBoxResult::Ok;
    GtkMessageType type = kind == MsgBoxKind::OkError ? GTK_MESSAGE_ERROR
                          : kind == MsgBoxKind::YesNo ? GTK_MESSAGE_QUESTION
                                                      : GTK_MESSAGE_INFO;
    GtkButtonsType buttons = kind == MsgBoxKind::YesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK;
    // The text is passed as an argument to "%s", so a percent sign in it is not read as a format.
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, buttons, "%s",
                                            Cp932ToUtf8(text).c_str());
    gtk_window_set_title(GTK_WINDOW(box), Cp932ToUtf8(caption).c_str());
    g_runningBox = box;
    int r = gtk_dialog_run(GTK_DIALOG(box));
    g_runningBox = nullptr;
    gtk_widget_destroy(box);
    Pump();
    // Closing the box or a termination request gives a response other than yes, and so counts as
    // No.
    if (kind == MsgBoxKind::YesNo) return r == GTK_RESPONSE_YES ? MsgBoxResult::Yes : MsgBoxResult::No;
    return MsgBoxResult::Ok;
  }
};

}  // namespace

// Null when GTK can't start, for instance without a display; the caller has to check.
std::unique_ptr<GtkDialogHandle> CreateGtkDialog(const DialogLayout& layout) {
  if (!InitGtk()) return nullptr;
  return std::make_unique<GtkDialogImpl>(layout);
}

bool InstallGtkMsgBoxSink() {
  if (!InitGtk()) return false;
  // Static, because the registered pointer is used after this function has returned.
  static GtkMsgBoxSink sink;
  SetMsgBoxSink(&sink);
  return true;
}

#else

// Built without GTK, these give the same answers as a failed GTK start, so callers need no
// separate case.
std::unique_ptr<GtkDialogHandle> CreateGtkDialog(const DialogLayout&) { return nullptr; }
bool InstallGtkMsgBoxSink() { return false; }

#endif

}  // namespace plat
