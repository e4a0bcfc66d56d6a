#include "qt_form.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <exception>

#include "qt_controls.h"

namespace platform::qt {

/// The top-level window: passes its size, state and closing on to its form.
class TFormWindow : public QMainWindow {
 public:
  explicit TFormWindow(TQtForm& owner) : Owner(owner) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QMainWindow::resizeEvent(event);
    Owner.SyncBounds();
  }
  void moveEvent(QMoveEvent* event) override {
    // The frame's size may become known only after the window manager framed us.
    QMainWindow::moveEvent(event);
    Owner.SyncBounds();
  }
  void changeEvent(QEvent* event) override {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    Owner.SyncState();
    // Un-maximized, the window would keep the screen's size it was given to
    // be maximized without a window manager.
    constexpr Qt::WindowStates kSized =
        Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
    if ((change->oldState() & Qt::WindowMaximized) && !(windowState() & kSized))
      Owner.RestoreDesignSize();
  }
  void closeEvent(QCloseEvent* event) override {
    Owner.Close();
    event->accept();
  }

 private:
  TQtForm& Owner;
};

/// The form's client area, the window's central widget: the controls live here.
class TFormClient : public QWidget {
 public:
  TFormClient(TQtForm& owner, QWidget* parent) : QWidget(parent), Owner(owner) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    // Panels docked or undocked around the form change its size alone.
    QWidget::resizeEvent(event);
    Owner.SyncBounds();
  }

 private:
  TQtForm& Owner;
};

namespace {

/// The form's message box. A message box takes the size that fits its text
/// only as it is shown, so it is placed then, before it appears on screen.
class TMessageBox : public QMessageBox {
 public:
  TMessageBox(TQtForm& owner, QWidget* parent)
      : QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::Ok, parent),
        Owner(owner) {}

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    if (Owner.PlaceMessage) Owner.PlaceMessage(*this);
  }

 private:
  TQtForm& Owner;
};

TWindowState StateOf(Qt::WindowStates states) {
  if (states & Qt::WindowMinimized) return TWindowState::wsMinimized;
  if (states & Qt::WindowMaximized) return TWindowState::wsMaximized;
  return TWindowState::wsNormal;
}

void ShowInState(QWidget& window, TWindowState state) {
  switch (state) {
    case TWindowState::wsMaximized:
      // Maximizing is the window manager's job; where there is none (a bare X
      // server) the window would stay small, so give it the whole screen first.
      if (const QScreen* screen = window.screen()) window.setGeometry(screen->availableGeometry());
      window.showMaximized();
      break;
    case TWindowState::wsMinimized:
      window.showMinimized();
      break;
    case TWindowState::wsNormal:
      window.showNormal();
      break;
  }
}

/// The focusable widgets under `control`, depth first, siblings by tab order.
void CollectTabStops(const TQtForm& form, const TControl& control, std::vector<QWidget*>& stops) {
  std::vector<const TControl*> children(control.Children().begin(), control.Children().end());
  std::stable_sort(children.begin(), children.end(), [](const TControl* a, const TControl* b) {
    return (a->TabOrder < 0 ? INT_MAX : a->TabOrder) < (b->TabOrder < 0 ? INT_MAX : b->TabOrder);
  });
  for (const TControl* child : children) {
    QWidget* widget = form.WidgetOf(*child);
    if (!widget) continue;
    if (child->TabOrder >= 0 && (widget->focusPolicy() & Qt::TabFocus)) stops.push_back(widget);
    CollectTabStops(form, *child, stops);
  }
}

}  // namespace

TQtForm::TQtForm(TForm& form)
    : Form(form),
      DesignWidth(Form.ClientWidth > 0 ? Form.ClientWidth : Form.Width()),
      DesignHeight(Form.ClientHeight > 0 ? Form.ClientHeight : Form.Height()),
      Win(std::make_unique<TFormWindow>(*this)) {
  // The client scrolls when the window is too small for the form's controls
  // (a small window, a large scale factor, panels beside it): every control
  // stays reachable, and nothing is drawn over it.
  Scroller = new QScrollArea(Win.get());
  Scroller->setObjectName(QStringLiteral("formArea"));
  Scroller->setFrameShape(QFrame::NoFrame);
  Scroller->setWidgetResizable(true);
  Scroller->viewport()->setAutoFillBackground(false);
  Scroller->setFocusPolicy(Qt::NoFocus);  // the form's own controls take the tab stops
  Inner = new TFormClient(*this, Scroller);
  Scroller->setWidget(Inner);
  Win->setCentralWidget(Scroller);
  Win->resize(DesignWidth, DesignHeight);
  Win->setFont(FontOf(Form));
  Root = std::make_unique<TWidgetPeer>(*this, Form, Win.get(), Inner);
  Root->Sync = [this] { SyncForm(); };
  Root->Sync();
  Root->SyncChildren();
  Form.OnShowMessage = [this](const std::string& text) { ShowBox(text); };
  SetTabOrder();
  SyncBounds();
}

TQtForm::~TQtForm() {
  Close();
  Timers.clear();  // stops following the timers
  Form.OnShowMessage = nullptr;
  Root.reset();
  Win.reset();
}

void TQtForm::AddTimer(TTimer& timer) {
  auto* runner = new QTimer(Win.get());
  runner->setTimerType(Qt::PreciseTimer);
  QObject::connect(runner, &QTimer::timeout, Win.get(), [this, &timer] {
    if (timer.Interval == 0) {
      RunSlice(timer);
    } else {
      Call([&timer] { timer.Fire(); });
    }
  });
  Timers.push_back({&timer, runner, timer.StateChanged.Join([this, &timer, runner] {
                      RunTimer(timer, *runner, !Closed);
                    })});
  RunTimer(timer, *runner, !Closed);
}

void TQtForm::RunTimer(const TTimer& timer, QTimer& runner, bool allowed) {
  if (!allowed || !timer.Enabled() || timer.Interval < 0) {
    runner.stop();
    return;
  }
  if (runner.interval() != timer.Interval) runner.setInterval(timer.Interval);
  if (!runner.isActive()) runner.start();
}

void TQtForm::RunSlice(TTimer& timer) {
  // Ticks back to back, then back to the event loop: input waits at most a
  // slice and a tick, and the picture is painted between slices (its repaints
  // are gathered per screen frame).
  QElapsedTimer clock;
  clock.start();
  constexpr qint64 kSliceNs = qint64{kSliceMs} * 1000000;
  while (!Closed && timer.Enabled() && timer.Interval == 0) {
    if (!Call([&timer] { timer.Fire(); })) break;
    if (clock.nsecsElapsed() >= kSliceNs) break;
  }
}

void TQtForm::Show() {
  if (!Created) {
    Call(Form.OnCreate);
    Created = true;
  }
  Synced = Form.WindowState();
  ShowInState(*Win, Synced);
  SyncBounds();
}

bool TQtForm::Call(const std::function<void()>& handler) noexcept {
  std::string failure;
  try {
    if (handler) handler();
    return true;
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "An unexpected error occurred.";
  }
  try {
    Form.ShowMessage(failure);
  } catch (...) {
    // Nothing left to tell the user with; the program goes on.
  }
  return false;
}

QWidget* TQtForm::Window() const { return Win.get(); }

QMainWindow* TQtForm::MainWindow() const { return Win.get(); }

QWidget* TQtForm::Client() const { return Inner; }

QWidget* TQtForm::WidgetOf(const TControl& control) const {
  const auto* peer = dynamic_cast<const TWidgetPeer*>(control.GetPeer());
  return peer ? peer->Widget() : nullptr;
}

QTimer* TQtForm::TimerOf(const TTimer& timer) const {
  for (const TTimerLink& link : Timers)
    if (link.Plain == &timer) return link.Runner;
  return nullptr;
}

void TQtForm::SyncForm() {
  Win->setWindowTitle(QString::fromStdString(Form.Caption()));
  SetBackground(*Win, Form.Color);
  if (Win->isVisible() && Form.WindowState() != Synced &&
      StateOf(Win->windowState()) != Form.WindowState()) {
    Synced = Form.WindowState();
    ShowInState(*Win, Synced);
  }
}

void TQtForm::SyncBounds() {
  if (!Win || !Inner) return;
  // Frame and caption belong to the form's outer size; bars and panels
  // around the client area do not.
  const QRect outer = Win->frameGeometry();
  const QSize frame = outer.size() - Win->size();
  // Room for the form's children where it centres them (in its outer size).
  QSize needed(0, 0);
  for (const TControl* child : Form.Children())
    needed = needed.expandedTo(QSize(child->Width(), child->Height()));
  if (!needed.isEmpty()) Inner->setMinimumSize(needed + frame + QSize(2, 2));
  Form.ClientWidth = Inner->width();
  Form.ClientHeight = Inner->height();
  const int width = Inner->width() + frame.width();
  const int height = Inner->height() + frame.height();
  const bool resized = width != Form.Width() || height != Form.Height();
  Form.SetBounds(outer.x(), outer.y(), width, height);
  if (resized && Created && !Closed) Call(Form.OnResize);
}

void TQtForm::SyncState() {
  Synced = StateOf(Win->windowState());
  Form.SetWindowState(Synced);
}

void TQtForm::RestoreDesignSize() {
  const QScreen* screen = Win->screen();
  if (!screen) return;
  const QSize size = QSize(DesignWidth, DesignHeight) + (Win->size() - Scroller->size());
  const QRect frame = Win->frameGeometry();
  const QRect inside = Win->geometry();
  const QMargins margins(inside.left() - frame.left(), inside.top() - frame.top(),
                         frame.right() - inside.right(), frame.bottom() - inside.bottom());
  const QSize outer = size.grownBy(margins);
  const QRect area = screen->availableGeometry();
  // Centred; where the screen is too small, the caption stays at its top.
  const int left = std::max(area.left(), area.left() + (area.width() - outer.width()) / 2);
  const int top = std::max(area.top(), area.top() + (area.height() - outer.height()) / 2);
  Win->setGeometry(QRect(QPoint(left + margins.left(), top + margins.top()), size));
}

void TQtForm::Close() {
  if (Closed) return;
  Closed = true;
  for (TTimerLink& link : Timers) link.Runner->stop();
  if (Box) Box->hide();
  if (Created) Call(Form.OnDestroy);
}

void TQtForm::ShowBox(const std::string& text) {
  if (!Box) {
    // Not modal: a modal box would hold the message loop and stop the run.
    Box = new TMessageBox(*this, Win.get());
    Box->setWindowTitle(QString::fromStdString(Form.Caption()));
    Box->setObjectName(QStringLiteral("message"));
    Box->setWindowModality(Qt::NonModal);
    Box->setAttribute(Qt::WA_ShowWithoutActivating);
  }
  const QString message = QString::fromStdString(text);
  ++Shown;
  if (Box->isVisible() && Box->text() == message) return;
  Box->setText(message);
  if (Box->isVisible()) {
    if (PlaceMessage) PlaceMessage(*Box);  // resized to the new text already
  } else {
    Box->show();
  }
  // In front, but the keys stay with the window: F5 and F6 go on working.
  Box->raise();
}

void TQtForm::SetTabOrder() {
  std::vector<QWidget*> stops;
  CollectTabStops(*this, Form, stops);
  for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

}  // namespace platform::qt
