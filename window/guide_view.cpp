#include "guide_view.h"

#include <QImage>
#include <QTextDocument>
#include <QUrl>

#include "lesson.h"
#include "lesson_picture.h"
#include "qt_controls.h"

TGuideView::TGuideView(QWidget* parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("guide"));
  setOpenExternalLinks(true);
  document()->setDocumentMargin(12);
  setMarkdown(TLesson::Get().Guide());
}

QVariant TGuideView::loadResource(int type, const QUrl& name) {
  if (type == QTextDocument::ImageResource && name.scheme() == QStringLiteral("world")) {
    const TResult<TLessonPicture> picture = ReadLessonPicture(name.toString().toStdString());
    if (picture)
      if (const auto bitmap = DrawLessonPicture(*picture.Value))
        return platform::qt::ImageOf(bitmap->Data()).copy();
    return {};
  }
  return QTextBrowser::loadResource(type, name);
}
