/*
 * Mirrors a tree of plain controls as Qt widgets. RealizeControl picks a factory by the control's
 * type; the factory makes the widget, connects its signals and attaches a TWidgetPeer, and
 * SyncChildren repeats this for the children. User input travels from a Qt signal through the
 * owner's Call into the control, and the control's notification travels back through the peer's
 * Sync, which copies the state into the widget. Widgets and peers hold plain pointers to controls
 * they do not own, so a dying control has to announce itself through Released.
 */
#include "qt_controls.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <algorithm>
#include <bit>

namespace platform::qt {
namespace {

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

/// Shows a picture control's pixels one to one.
class TImageView : public QWidget {
 public:
  TImageView(TImage& image, QWidget* parent) : QWidget(parent), Image(&image) {
    // Qt then skips clearing the background before each paint, which would be wasted work under a
    // picture that is drawn over it.
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  // The widget may outlive its control for a while; with the pointer cleared, paintEvent returns
  // early instead of reading a destroyed picture.
  void Forget() { Image = nullptr; }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    if (!Image) return;
    const TSurface& pixels = Image->Picture.Data();
    if (pixels.Width() == 0 || pixels.Height() == 0) return;
    QPainter painter(this);
    // ImageOf wraps the surface's pixels without copying, which is enough here because the image
    // is gone once the draw call ends.
    painter.drawImage(0, 0, ImageOf(pixels));
  }

 private:
  TImage* Image;
};

/// Two small arrow buttons, up above down; a click (or the arrow keys while it
/// has the focus) moves the spin position by one.
class TUpDownView : public QWidget {
 public:
  TUpDownView(QWidget* parent, std::function<void(int)> step)
      : QWidget(parent), Step(std::move(step)) {
    setFocusPolicy(Qt::TabFocus);
    // Each tuple holds the address of the member to fill, its arrow and the step it sends. The
    // buttons refuse focus, so the arrow keys arrive at this widget's keyPressEvent.
    for (auto [button, arrow, direction] :
         {std::tuple{&Up, Qt::UpArrow, 1}, std::tuple{&Down, Qt::DownArrow, -1}}) {
      *button = new QToolButton(this);
      (*button)->setArrowType(arrow);
      (*button)->setAutoRepeat(true);
      (*button)->setFocusPolicy(Qt::NoFocus);
      (*button)->setObjectName(direction > 0 ? QStringLiteral("up") : QStringLiteral("down"));
      QObject::connect(*button, &QToolButton::clicked, this, [this, d = direction] { Step(d); });
    }
  }

 protected:
  void resizeEvent(QResizeEvent* /*event*/) override {
    // Down takes the remainder, so an odd height leaves no gap: 17 pixels split into 8 and 9.
    const int half = height() / 2;
    Up->setGeometry(0, 0, width(), half);
    Down->setGeometry(0, half, width(), height() - half);
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Up) {
      Step(1);
    } else if (event->key() == Qt::Key_Down) {
      Step(-1);
    } else {
      QWidget::keyPressEvent(event);
    }
  }

 private:
  std::function<void(int)> Step;
  QToolButton* Up = nullptr;
  QToolButton* Down = nullptr;
};

/// A group box drawn as on the classic desktop: a thin frame whose top line runs
/// through the middle of the caption, the caption near the left corner.
class TGroupBoxView : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    painter.setPen(palette().color(QPalette::Dark));
    // drawRect with a one pixel pen reaches one pixel past the rectangle's width and height, hence
    // the -1 on the right and bottom. With a font 14 pixels high the top line lies at y = 7.
    painter.drawRect(rect().adjusted(0, metrics.height() / 2, -1, -1));
    if (title().isEmpty()) return;
    // The filled box blanks the frame line behind the caption. A title 40 pixels wide gets a box
    // of 44 starting at x = 8, and centring leaves two pixels free on each side.
    const QRect caption(8, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
    painter.fillRect(caption, palette().color(QPalette::Window));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(caption, Qt::AlignCenter, title());
  }
};

/// A horizontal scroll bar whose keys move as on the classic desktop: Right
/// and Down up by one, Left and Up down by one, Page Down and Page Up by the
/// large change, Home and End to the ends.
class TScrollBarView : public QScrollBar {
 public:
  explicit TScrollBarView(QWidget* parent) : QScrollBar(Qt::Horizontal, parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    SliderAction action = SliderNoAction;
    switch (event->key()) {
      case Qt::Key_Right:
      case Qt::Key_Down:
        action = SliderSingleStepAdd;
        break;
      case Qt::Key_Left:
      case Qt::Key_Up:
        action = SliderSingleStepSub;
        break;
      case Qt::Key_PageDown:
        action = SliderPageStepAdd;
        break;
      case Qt::Key_PageUp:
        action = SliderPageStepSub;
        break;
      case Qt::Key_Home:
        action = SliderToMinimum;
        break;
      case Qt::Key_End:
        action = SliderToMaximum;
        break;
      default:
        QScrollBar::keyPressEvent(event);
        return;
    }
    // triggerAction emits actionTriggered before it commits the new value, which lets the handler
    // connected in MakeScrollBar replace the distance of a page step.
    triggerAction(action);
    event->accept();
  }

  void paintEvent(QPaintEvent* event) override {
    QScrollBar::paintEvent(event);
    if (!hasFocus()) return;
    // The thumb of the bar that the keys move is marked with a dotted frame,
    // as on the classic desktop; the style marks no scroll bar of its own.
    QStyleOptionSlider bar;
    initStyleOption(&bar);
    const QRect thumb =
        style()->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, this);
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    // A thumb 20 pixels wide from x = 0 gives a rectangle 15 wide from x = 2. The pen covers 2 to
    // 17, so two pixels stay free on both sides.
    painter.drawRect(thumb.adjusted(2, 2, -3, -3));
  }
};

void SyncBounds(QWidget& widget, const TControl& control) {
  widget.setGeometry(control.Left(), control.Top(), control.Width(), control.Height());
  widget.setEnabled(control.Enabled());
}

void SetFontColor(QWidget& widget, const TControl& control) {
  // Leaving the palette untouched lets the widget go on inheriting its parent's text color.
  if (control.Font.ParentColor) return;
  QPalette palette = widget.palette();
  const QColor color = ToQColor(control.Font.Color);
  // Qt widgets read their text color from different roles: a label from WindowText, a line edit
  // from Text, a push button from ButtonText.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, color);
  widget.setPalette(palette);
}

Qt::Alignment ToQAlignment(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::taCenter:
      return Qt::AlignHCenter;
    case TAlignment::taRightJustify:
      return Qt::AlignRight;
    case TAlignment::taLeftJustify:
      break;
  }
  return Qt::AlignLeft;
}

/// A label keeps its design place; a text that does not fit widens it away from
/// the edge it is aligned to (both ways when centred), so nothing is clipped.
void SyncLabel(QLabel& view, const TLabel& label) {
  view.setText(ToQString(label.Caption()));
  QRect place(label.Left(), label.Top(), label.Width(), label.Height());
  const QFontMetrics metrics(view.font());
  const int extra = metrics.horizontalAdvance(view.text()) - place.width();
  if (extra > 0) {
    // Qt swaps left and right alignment in a right-to-left widget. The text therefore hugs the
    // right edge, and must grow to the left, when exactly one of right-justified and right-to-left
    // holds.
    const bool rightToLeft = label.BiDiMode == TBiDiMode::bdRightToLeft;
    if (label.Alignment == TAlignment::taCenter) {
      // The two parts add up to extra even when it is odd: a text of 61 in a place of 50 gives 11,
      // so the left edge moves out by 5 and the right by 6.
      place.adjust(-extra / 2, 0, extra - extra / 2, 0);
    } else if ((label.Alignment == TAlignment::taRightJustify) != rightToLeft) {
      place.adjust(-extra, 0, 0, 0);
    } else {
      place.adjust(0, 0, extra, 0);
    }
  }
  // A design height smaller than one line of the font would cut the text off at the bottom.
  place.setHeight(std::max(place.height(), metrics.height()));
  view.setGeometry(place);
  view.setEnabled(label.Enabled());
}

void SyncScrollBar(QScrollBar& view, const TScrollBar& bar) {
  // Without the block, an intermediate value would be reported back to the control. With the view
  // at 50 and the bar changed to range 0..30, position 10, setRange would first clamp the view to
  // 30 and valueChanged would call SetPosition(30) before setValue(10) ran.
  const QSignalBlocker quiet(view);
  SyncBounds(view, bar);
  view.setRange(bar.Min, bar.Max);
  view.setSingleStep(bar.SmallChange);
  // The slider shows the page size; a click beside it moves by the large change.
  view.setPageStep(bar.PageSize > 0 ? bar.PageSize : bar.LargeChange);
  view.setValue(bar.Position());
}

}  // namespace

QColor ToQColor(TColor color) {
  if (IsSystemColor(color)) {
    switch (SystemColorOf(color)) {
      case TSystemColor::BtnHighlight:
        return QApplication::palette().color(QPalette::Active, QPalette::Light);
      case TSystemColor::MenuText:
        return QApplication::palette("QMenu").color(QPalette::Active, QPalette::Text);
    }
    // System colors without a case of their own get the ordinary window text color.
    return QApplication::palette().color(QPalette::Active, QPalette::WindowText);
  }
  return QColor(static_cast<int>(GetRValue(color)), static_cast<int>(GetGValue(color)),
                static_cast<int>(GetBValue(color)));
}

QFont FontOf(const TControl& control) {
  int height = 0;
  // The height comes from the nearest control up the parent chain with a nonzero one: a label and
  // its panel at 0 inside a form at 13 give 13. The font name is taken from the control itself.
  for (const TControl* c = &control; c && height == 0; c = c->Parent()) height = c->Font.Height;
  QFont font(ToQString(control.Font.Name));
  font.setStyleHint(QFont::SansSerif);
  // With no height set along the chain, Qt's default size stays; setPixelSize does not accept zero
  // or less.
  if (height > 0) font.setPixelSize(height);
  return font;
}

QImage ImageOf(const TSurface& pixels) {
  // A pixel is 0xFFBBGGRR, so its bytes are R, G, B, X in memory.
  static_assert(std::endian::native == std::endian::little);
  // The image borrows the surface's memory. It must not be used after the surface is resized or
  // destroyed; a caller that keeps it longer needs a deep copy.
  return QImage(reinterpret_cast<const uchar*>(pixels.Bits()), pixels.Width(), pixels.Height(),
                pixels.BytesPerLine(), QImage::Format_RGBX8888);
}

QRect ScreenRect(const QWidget& widget) {
  return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

void SetBackground(QWidget& widget, TColor color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, ToQColor(color));
  widget.setPalette(palette);
  // Qt fills a plain widget from its Window role only when this is switched on.
  widget.setAutoFillBackground(true);
}

// --- TWidgetPeer ---------------------------------------------------------------

TWidgetPeer::TWidgetPeer(THandlerCaller& owner, TControl& control, QWidget* widget, QWidget* client)
    : Owner(owner), Subject(&control), View(widget), Inner(client) {
  View->setObjectName(ToQString(control.Name));
  // From here on the control's notifications reach this peer. The factory assigns Sync after
  // construction, which is why Changed tests it before calling.
  control.SetPeer(this);
}

TWidgetPeer::~TWidgetPeer() {
  // Another peer may have been attached in the meantime; its registration must stay. The widget is
  // not deleted here.
  if (Subject && Subject->GetPeer() == this) Subject->SetPeer(nullptr);
}

void TWidgetPeer::SyncChildren() {
  if (!Subject) return;
  const auto& children = Subject->Children();
  // Children that died or moved elsewhere: their widgets go with them.
  std::erase_if(Kids, [&](std::unique_ptr<TWidgetPeer>& kid) {
    // A null control means that Released has already run for this kid.
    TControl* control = kid->Control();
    if (control && std::find(children.begin(), children.end(), control) != children.end())
      return false;
    QWidget* widget = kid->Widget();
    // The peer goes before its widget, so it is detached from a control that still lives, and no
    // notification can reach a deleted widget. The widget pointer had to be read beforehand, as
    // reset destroys the peer that holds it.
    kid.reset();
    delete widget;
    return true;
  });
  for (TControl* child : children) {
    const bool shown = std::any_of(Kids.begin(), Kids.end(),
                                   [child](const auto& kid) { return kid->Control() == child; });
    // Kids that already have a widget keep it. New ones are made under Inner, which for a bordered
    // panel is the area inside the border.
    if (!shown) Kids.push_back(RealizeControl(Owner, *child, Inner));
  }
}

void TWidgetPeer::Changed(TControl& /*control*/) {
  if (Sync) Sync();
}

void TWidgetPeer::Invalidate(TControl& /*control*/) {
  // The run may ask a thousand times a second; a screen shows about sixty
  // frames. Painting once per frame leaves the rest of the time to the ticks.
  constexpr int kFrameMs = 15;
  // The timer is made on the first request and belongs to View, so it is destroyed with it. Its
  // handler captures the view and not the peer, and so does not depend on the peer's lifetime.
  if (!Repaint) {
    Repaint = new QTimer(View);
    Repaint->setSingleShot(true);
    Repaint->setInterval(kFrameMs);
    QWidget* view = View;
    QObject::connect(Repaint, &QTimer::timeout, view, [view] {
      view->update();
      for (QWidget* widget : view->findChildren<QWidget*>()) widget->update();
    });
  }
  // Requests made while the timer runs are absorbed. Restarting it each time would push the
  // repaint back again and again: with a request every millisecond, the 15 ms would never run out.
  if (!Repaint->isActive()) Repaint->start();
}

void TWidgetPeer::ChildrenChanged(TControl& /*control*/) { SyncChildren(); }

void TWidgetPeer::Released(TControl& /*control*/) {
  // This is called from the control's base destructor, when its derived part is already gone, so
  // nothing may be read from it any more. The widget itself stays until the parent's SyncChildren
  // removes it.
  Subject = nullptr;
  if (Forget) Forget();
}

// --- Realizing each kind of control --------------------------------------------

namespace {

// Makes the widget of one kind of control under `parent`, with its peer.
using TFactory = std::unique_ptr<TWidgetPeer> (*)(THandlerCaller& owner, TControl& control,
                                                  QWidget* parent);

std::unique_ptr<TWidgetPeer> MakeButton(THandlerCaller& owner, TControl& control, QWidget* parent) {
  // The cast relies on kFactories having tested the type with the matching Is; the other factories
  // depend on their table entries in the same way.
  auto* button = static_cast<TButton*>(&control);
  auto* push = new QPushButton(parent);
  // Naming push as the context ends the connection with the widget. The owner is captured by
  // reference and must outlive the widgets.
  QObject::connect(push, &QPushButton::clicked, push,
                   [&owner, button] { owner.Call([button] { button->Click(); }); });
  auto peer = std::make_unique<TWidgetPeer>(owner, control, push, push);
  peer->Sync = [push, button] {
    push->setText(ToQString(button->Caption()));
    SyncBounds(*push, *button);
  };
  return peer;
}

std::unique_ptr<TWidgetPeer> MakeGroupBox(THandlerCaller& owner, TControl& control,
                                          QWidget* parent) {
  auto* group = static_cast<TGroupBox*>(&control);
  auto* box = new TGroupBoxView(parent);
  // TGroupBoxView paints the patch behind its caption with the same Window role that is set here,
  // so caption and box match.
  SetBackground(*box, group->Color);
  auto peer = std::make_unique<TWidgetPeer>(owner, control, box, box);
  peer->Sync = [box, group] {
    box->setTitle(ToQString(group->Caption()));
    SyncBounds(*box, *group);
  };
  return peer;
}

std::unique_ptr<TWidgetPeer> MakePanel(THandlerCaller& owner, TControl& control, QWidget* parent) {
  auto* panel = static_cast<TPanel*>(&control);
  auto* frame = new QFrame(parent);
  SetBackground(*frame, panel->Color);
  // Without a border the frame is its own client; otherwise a separate inner widget takes the
  // children.
  QWidget* client = frame;
  if (panel->BorderStyle == TBorderStyle::bsSingle) {
    // Children sit inside the border and are clipped by it.
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    client = new QWidget(frame);
    client->setObjectName(ToQString(control.Name + ".client"));
  }
  auto peer = std::make_unique<TWidgetPeer>(owner, control, frame, client);
  peer->Sync = [frame, client, panel] {
    SyncBounds(*frame, *panel);
    // The inner widget has to follow the frame's size, so this comes after SyncBounds: a frame of
    // 100 by 40 with its one pixel line leaves 98 by 38 at (1, 1).
    if (client != frame) client->setGeometry(frame->contentsRect());
  };
  return peer;
}

std::unique_ptr<TWidgetPeer> MakeLabel(THandlerCaller& owner, TControl& control, QWidget* parent) {
  auto* label = static_cast<TLabel*>(&control);
  auto* text = new QLabel(parent);
  // A caption that happens to contain markup is shown as written; QLabel would otherwise guess
  // that it is rich text.
  text->setTextFormat(Qt::PlainText);
  text->setAlignment(ToQAlignment(label->Alignment) | Qt::AlignTop);
  if (label->BiDiMode == TBiDiMode::bdRightToLeft) text->setLayoutDirection(Qt::RightToLeft);
  auto peer = std::make_unique<TWidgetPeer>(owner, control, text, text);
  peer->Sync = [text, label] { SyncLabel(*text, *label); };
  return peer;
}

std::unique_ptr<TWidgetPeer> MakeEdit(THandlerCaller& owner, TControl& control, QWidget* parent) {
  auto* edit = static_cast<TEdit*>(&control);
  auto* line = new QLineEdit(parent);
  // textEdited fires for the user's edits but not for setText, so a text that Sync writes into the
  // line is not sent back to the control.
  QObject::connect(line, &QLineEdit::textEdited, line, [&owner, edit](const QString& typed) {
    owner.Call([edit, typed] { edit->SetText(typed.toStdString()); });
  });
  auto peer = std::make_unique<TWidgetPeer>(owner, control, line, line);
  peer->Sync = [line, edit] {
    const QString text = ToQString(edit->Text());
    // Typing comes back here through SetText and its notification. Setting the equal text again
    // would move the cursor to the end and drop the undo history in the middle of an edit.
    if (line->text() != text) line->setText(text);
    SyncBounds(*line, *edit);
  };
  return peer;
}

std::unique_ptr<TWidgetPeer> MakeUpDown(THandlerCaller& owner, TControl& control, QWidget* parent) {
  auto* upDown = static_cast<TUpDown*>(&control);
  auto* spin = new TUpDownView(
      parent, [&owner, upDown](int direction) { owner.Call([=] { upDown->Step(direction); }); });
  auto peer = std::make_unique<TWidgetPeer>(owner, control, spin, spin);
  // The arrows show no number, so bounds and enabled state are all there is to copy; the position
  // appears through the associated edit field.
  peer->Sync = [spin, upDown] { SyncBounds(*spin, *upDown); };
  return peer;
}

std::unique_ptr<TWidgetPeer> MakeScrollBar(THandlerCaller& owner, TControl& control,
                                           QWidget* parent) {
  auto* bar = static_cast<TScrollBar*>(&control);
  auto* slider = new TScrollBarView(parent);
  slider->setFocusPolicy(Qt::TabFocus);
  // A move by the user ends in SetPosition, whose notification runs SyncScrollBar; the signal
  // blocker there keeps that from coming round again.
  QObject::connect(slider, &QScrollBar::valueChanged, slider, [&owner, bar](int position) {
    owner.Call([bar, position] { bar->SetPosition(position); });
  });
  // During this signal value() is still the old value, while the slider position already holds
  // Qt's proposal. At value 10 with page size 20 and large change 5, Qt proposes 30 and the
  // handler makes it 15, which Qt then commits. setSliderPosition keeps the result within the
  // range.
  QObject::connect(slider, &QAbstractSlider::actionTriggered, slider, [slider, bar](int action) {
    // Qt pages by the slider's size; the plain bar pages by its large change.
    if (action == QAbstractSlider::SliderPageStepAdd) {
      slider->setSliderPosition(slider->value() + bar->LargeChange);
    } else if (action == QAbstractSlider::SliderPageStepSub) {
      slider->setSliderPosition(slider->value() - bar->LargeChange);
    }
  });
  auto peer = std::make_unique<TWidgetPeer>(owner, control, slider, slider);
  peer->Sync = [slider, bar] { SyncScrollBar(*slider, *bar); };
  return peer;
}

std::unique_ptr<TWidgetPeer> MakeImage(THandlerCaller& owner, TControl& control, QWidget* parent) {
  auto* image = static_cast<TImage*>(&control);
  auto* picture = new TImageView(*image, parent);
  auto peer = std::make_unique<TWidgetPeer>(owner, control, picture, picture);
  peer->Sync = [picture, image] { SyncBounds(*picture, *image); };
  // The view reads the control's picture in its paint event, which Qt may send at any moment, so
  // it must learn when the control is gone.
  peer->Forget = [picture] { picture->Forget(); };
  return peer;
}

std::unique_ptr<TWidgetPeer> MakePlain(THandlerCaller& owner, TControl& control, QWidget* parent) {
  auto* plain = new QWidget(parent);
  auto peer = std::make_unique<TWidgetPeer>(owner, control, plain, plain);
  // A control that matches no table entry still gets a bare widget with its bounds and enabled
  // state, and can hold children.
  peer->Sync = [plain, &control] { SyncBounds(*plain, control); };
  return peer;
}

// True when the control is a T (or made from one).
template <typename T>
bool Is(const TControl& control) {
  // The pointer form of dynamic_cast yields null for another type, where the reference form would
  // throw.
  return dynamic_cast<const T*>(&control) != nullptr;
}

// The factory of each kind, the more particular kinds first.
constexpr struct {
  bool (*Matches)(const TControl&);
  TFactory Make;
} kFactories[] = {
    {Is<TButton>, MakeButton},       {Is<TGroupBox>, MakeGroupBox}, {Is<TPanel>, MakePanel},
    {Is<TLabel>, MakeLabel},         {Is<TEdit>, MakeEdit},         {Is<TUpDown>, MakeUpDown},
    {Is<TScrollBar>, MakeScrollBar}, {Is<TImage>, MakeImage},
};

}  // namespace

std::unique_ptr<TWidgetPeer> RealizeControl(THandlerCaller& owner, TControl& control,
                                            QWidget* parent) {
  TFactory make = MakePlain;
  for (const auto& factory : kFactories) {
    // The first match wins, so a class derived from a listed one needs its entry ahead of its
    // base.
    if (factory.Matches(control)) {
      make = factory.Make;
      break;
    }
  }
  std::unique_ptr<TWidgetPeer> peer = make(owner, control, parent);
  QWidget* view = peer->Widget();
  // This overrides the focus policy a factory or Qt chose; a TabOrder of 0 or more leaves that
  // policy alone.
  if (control.TabOrder < 0) view->setFocusPolicy(Qt::NoFocus);
  // The font must be set before the first Sync, because SyncLabel measures the caption with the
  // widget's font to decide how far to widen it.
  view->setFont(FontOf(control));
  SetFontColor(*view, control);
  // Sync is called here without a test, so each factory has to assign it, even for a control with
  // nothing but bounds.
  peer->Sync();
  peer->SyncChildren();
  // Qt keeps a child hidden when it is added to a parent already on screen, so a control added
  // later needs this call to appear.
  view->show();
  return peer;
}

}  // namespace platform::qt
