#include "qt_form.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <climits>
#include <exception>

#include "qt_controls.h"

namespace platform::qt {

/// The top-level window: passes its size, state and closing on to its form.
class TFormWindow : public QWidget {
 public:
  explicit TFormWindow(TQtForm& owner) : Owner(owner) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    Owner.SyncBounds();
  }
  void moveEvent(QMoveEvent* event) override {
    // The frame's size may become known only after the window manager framed us.
    QWidget::moveEvent(event);
    Owner.SyncBounds();
  }
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) Owner.SyncState();
  }
  void closeEvent(QCloseEvent* event) override {
    Owner.Close();
    event->accept();
  }

 private:
  TQtForm& Owner;
};

namespace {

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

TQtForm::TQtForm(TForm& form) : Form(form), Win(std::make_unique<TFormWindow>(*this)) {
  Win->resize(Form.ClientWidth > 0 ? Form.ClientWidth : Form.Width(),
              Form.ClientHeight > 0 ? Form.ClientHeight : Form.Height());
  Win->setFont(FontOf(Form));
  Root = std::make_unique<TWidgetPeer>(*this, Form, Win.get(), Win.get());
  Root->Sync = [this] { SyncForm(); };
  Root->Sync();
  Root->SyncChildren();
  Form.OnShowMessage = [this](const std::string& text) { ShowBox(text); };
  SetTabOrder();
  SyncBounds();
}

TQtForm::~TQtForm() {
  Close();
  for (TTimerLink& link : Timers) link.Plain->OnStateChanged = nullptr;
  Form.OnShowMessage = nullptr;
  Root.reset();
  Win.reset();
}

void TQtForm::AddTimer(TTimer& timer) {
  auto* runner = new QTimer(Win.get());
  runner->setTimerType(Qt::PreciseTimer);
  QObject::connect(runner, &QTimer::timeout, Win.get(),
                   [this, &timer] { Call([&timer] { timer.Fire(); }); });
  timer.OnStateChanged = [this, &timer, runner] { RunTimer(timer, *runner, !Closed); };
  Timers.push_back({&timer, runner});
  RunTimer(timer, *runner, !Closed);
}

void TQtForm::RunTimer(const TTimer& timer, QTimer& runner, bool allowed) {
  if (!allowed || !timer.Enabled() || timer.Interval <= 0) {
    runner.stop();
    return;
  }
  if (runner.interval() != timer.Interval) runner.setInterval(timer.Interval);
  if (!runner.isActive()) runner.start();
}

void TQtForm::Show() {
  if (!Created) {
    Call(Form.OnCreate);
    Created = true;
  }
  ShowInState(*Win, Form.WindowState());
  SyncBounds();
}

void TQtForm::Call(const std::function<void()>& handler) noexcept {
  std::string failure;
  try {
    if (handler) handler();
    return;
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
}

QWidget* TQtForm::Window() const { return Win.get(); }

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
  if (Win->isVisible() && StateOf(Win->windowState()) != Form.WindowState())
    ShowInState(*Win, Form.WindowState());
}

void TQtForm::SyncBounds() {
  if (!Win) return;
  const QRect outer = Win->frameGeometry();
  Form.ClientWidth = Win->width();
  Form.ClientHeight = Win->height();
  const bool resized = outer.width() != Form.Width() || outer.height() != Form.Height();
  Form.SetBounds(outer.x(), outer.y(), outer.width(), outer.height());
  if (resized && Created && !Closed) Call(Form.OnResize);
}

void TQtForm::SyncState() { Form.SetWindowState(StateOf(Win->windowState())); }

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
    Box = new QMessageBox(QMessageBox::Warning, QString::fromStdString(Form.Caption()), QString(),
                          QMessageBox::Ok, Win.get());
    Box->setObjectName(QStringLiteral("message"));
    Box->setWindowModality(Qt::NonModal);
  }
  const QString message = QString::fromStdString(text);
  if (Box->isVisible() && Box->text() == message) return;
  Box->setText(message);
  Box->show();
  Box->raise();
  Box->activateWindow();
}

void TQtForm::SetTabOrder() {
  std::vector<QWidget*> stops;
  CollectTabStops(*this, Form, stops);
  for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

}  // namespace platform::qt
