#pragma once

#include <QTextBrowser>
#include <QVariant>

/// Help > How the model works: the lesson's guide, its pictures made by the
/// program from their "world:" addresses. A panel beside the form that
/// scrolls at any size.
class TGuideView : public QTextBrowser {
 public:
  explicit TGuideView(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {520, 640}; }

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};
