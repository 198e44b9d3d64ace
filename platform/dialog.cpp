#include "platform/dialog.h"

#include <deque>

#include "platform/msgbox.h"
#include "platform/text.h"

#ifdef BW_HAVE_GTK
#include <gtk/gtk.h>
#endif

namespace plat {

// ---- fake ---------------------------------------------------------------

FakeDialog::FakeDialog(const DialogLayout& layout) {
  for (const DialogControlLayout& c : layout.controls) {
    if (c.id < 0) continue;
    Control ctl;
    ctl.kind = c.kind;
    ctl.text = c.text;
    controls_[c.id] = ctl;
  }
}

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
  if (pos < 0 || size_t(pos) > c->items.size()) pos = int(c->items.size());
  c->items.insert(c->items.begin() + pos, std::string(text));
}
void FakeDialog::ComboSetCurSel(int id, int index) {
  Control* c = Find(id);
  if (!c) return;
  bool valid = index >= 0 && size_t(index) < c->items.size();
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
void FakeDialog::SelectCombo(int id, int index) {
  Control* c = Find(id);
  if (!c || index < 0 || size_t(index) >= c->items.size()) return;
  ComboSetCurSel(id, index);
  events_.push_back({DialogEvent::Command, id, kCbnSelChange});
}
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

// ---- GTK ----------------------------------------------------------------

#ifdef BW_HAVE_GTK
namespace {

// Dialog units of an 8-point dialog font: 4 units per average character
// width (6 px), 8 per line height (13 px).
int DuX(int v) { return v * 6 / 4; }
int DuY(int v) { return v * 13 / 8; }

bool InitGtk() {
  static bool ok = gtk_init_check(nullptr, nullptr);
  return ok;
}

void Pump() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

class GtkDialogImpl final : public GtkDialogHandle, public DialogControls {
 public:
  explicit GtkDialogImpl(const DialogLayout& layout) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), Cp932ToUtf8(layout.title).c_str());
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_window_set_default_size(GTK_WINDOW(window_), DuX(layout.width), DuY(layout.height));
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKey), this);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, DuX(layout.width), DuY(layout.height));
    gtk_container_add(GTK_CONTAINER(window_), fixed);
    for (const DialogControlLayout& c : layout.controls) {
      GtkWidget* w = Make(c);
      int h = c.kind == DialogControlKind::ComboEdit ? 13 : c.h;  // c.h is the drop-down's height
      gtk_widget_set_size_request(w, DuX(c.w), DuY(h));
      gtk_fixed_put(GTK_FIXED(fixed), w, DuX(c.x), DuY(c.y));
      if (c.id >= 0) widgets_[c.id] = {c.kind, w};
    }
    gtk_widget_show_all(window_);
    Pump();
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
    if (w && GTK_IS_COMBO_BOX_TEXT(w))
      gtk_combo_box_text_insert_text(GTK_COMBO_BOX_TEXT(w), pos, Cp932ToUtf8(text).c_str());
  }
  void ComboSetCurSel(int id, int index) override {
    GtkWidget* w = Find(id);
    if (!w || !GTK_IS_COMBO_BOX_TEXT(w)) return;
    quiet_ = true;
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(w));
    int n = gtk_tree_model_iter_n_children(model, nullptr);
    if (index >= 0 && index < n) {
      gtk_combo_box_set_active(GTK_COMBO_BOX(w), index);
    } else {
      gtk_combo_box_set_active(GTK_COMBO_BOX(w), -1);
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
    if (GTK_IS_ENTRY(w)) gtk_entry_set_text(GTK_ENTRY(w), utf8.c_str());
    else if (GTK_IS_BUTTON(w)) gtk_button_set_label(GTK_BUTTON(w), utf8.c_str());
  }
  std::string GetText(int id) override {
    GtkWidget* w = Find(id);
    if (!w) return {};
    if (GTK_IS_COMBO_BOX(w)) w = gtk_bin_get_child(GTK_BIN(w));
    if (GTK_IS_ENTRY(w)) return Utf8ToCp932(gtk_entry_get_text(GTK_ENTRY(w)));
    return {};
  }
  void Destroy() override {
    if (!window_) return;
    gtk_widget_destroy(window_);
    window_ = nullptr;
    widgets_.clear();
    Pump();
  }
  bool Destroyed() override { return window_ == nullptr; }
  bool PollEvent(DialogEvent* out) override {
    Pump();
    if (events_.empty()) return false;
    *out = events_.front();
    events_.pop_front();
    return true;
  }

 private:
  struct Item {
    DialogControlKind kind;
    GtkWidget* widget;
  };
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
        w = gtk_check_button_new_with_label(text.c_str());
        break;
      case DialogControlKind::GroupBox:
        w = gtk_frame_new(text.c_str());
        break;
      case DialogControlKind::Label:
        w = gtk_label_new(text.c_str());
        gtk_label_set_xalign(GTK_LABEL(w), 0.0f);
        gtk_label_set_line_wrap(GTK_LABEL(w), TRUE);
        break;
      case DialogControlKind::ComboEdit:
        w = gtk_combo_box_text_new_with_entry();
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

  void Bind(GtkWidget* w, const char* signal, int id) {
    bindings_.push_back(std::make_unique<Binding>(Binding{this, id}));
    g_signal_connect(w, signal, G_CALLBACK(OnSignal), bindings_.back().get());
  }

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
    return TRUE;  // the owner destroys it
  }
  // No dialog keyboard handling: Enter and Tab neither press a button nor
  // move the focus.
  static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer) {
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

  GtkWidget* window_ = nullptr;
  std::map<int, Item> widgets_;
  std::vector<std::unique_ptr<Binding>> bindings_;
  std::deque<DialogEvent> events_;
  bool quiet_ = false;
};

class GtkMsgBoxSink final : public MsgBoxSink {
 public:
  MsgBoxResult Show(std::string_view text, std::string_view caption, MsgBoxKind kind) override {
    GtkMessageType type = kind == MsgBoxKind::OkError ? GTK_MESSAGE_ERROR
                          : kind == MsgBoxKind::YesNo ? GTK_MESSAGE_QUESTION
                                                      : GTK_MESSAGE_INFO;
    GtkButtonsType buttons = kind == MsgBoxKind::YesNo ? GTK_BUTTONS_YES_NO : GTK_BUTTONS_OK;
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, buttons, "%s",
                                            Cp932ToUtf8(text).c_str());
    gtk_window_set_title(GTK_WINDOW(box), Cp932ToUtf8(caption).c_str());
    int r = gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
    Pump();
    if (kind == MsgBoxKind::YesNo) return r == GTK_RESPONSE_YES ? MsgBoxResult::Yes : MsgBoxResult::No;
    return MsgBoxResult::Ok;
  }
};

}  // namespace

std::unique_ptr<GtkDialogHandle> CreateGtkDialog(const DialogLayout& layout) {
  if (!InitGtk()) return nullptr;
  return std::make_unique<GtkDialogImpl>(layout);
}

bool InstallGtkMsgBoxSink() {
  if (!InitGtk()) return false;
  static GtkMsgBoxSink sink;
  SetMsgBoxSink(&sink);
  return true;
}

#else

std::unique_ptr<GtkDialogHandle> CreateGtkDialog(const DialogLayout&) { return nullptr; }
bool InstallGtkMsgBoxSink() { return false; }

#endif

}  // namespace plat
