/*
 * Loads the lesson's guide as Markdown, then rewrites the character format of its headings to
 * sizes based on the view's own font. Images with a "world" address are drawn on request in
 * loadResource(); other resources go to QTextBrowser.
 */
#include "guide_view.h"

#include <QFontInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

#include "lesson.h"
#include "lesson_picture.h"
#include "qt_controls.h"

TGuideView::TGuideView(QWidget* parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("guide"));
  setOpenExternalLinks(true);
  document()->setDocumentMargin(12);
  setMarkdown(TLesson::Get().Guide());
  // Headings a panel's size: Markdown's are a page's.
  constexpr double kScale[] = {1.0, 1.5, 1.25, 1.1};
  const double base = QFontInfo(font()).pointSizeF();
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    const int level = block.blockFormat().headingLevel();
    if (level <= 0) continue;
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
      QTextCursor cursor(document());
      cursor.setPosition(fragment.fragment().position());
      cursor.setPosition(fragment.fragment().position() + fragment.fragment().length(),
                         QTextCursor::KeepAnchor);
      QTextCharFormat heading = fragment.fragment().charFormat();
      // Markdown import sizes headings by this relative adjustment, so it is removed before a
      // point size is set.
      heading.clearProperty(QTextFormat::FontSizeAdjustment);
      // Levels from 3 down share the last factor: with a base of 10 points, level 2 gets 12.5 and
      // level 5 gets 11.
      heading.setFontPointSize(base * kScale[std::min(level, 3)]);
      heading.setFontWeight(QFont::Bold);
      cursor.setCharFormat(heading);
    }
  }
}

QVariant TGuideView::loadResource(int type, const QUrl& name) {
  if (type == QTextDocument::ImageResource && name.scheme() == QStringLiteral("world")) {
    const TResult<TLessonPicture> picture = ReadLessonPicture(name.toString().toStdString());
    // A picture that can't be read or drawn gives an empty variant. The copy owns its pixels,
    // since the bitmap is gone after the return.
    if (picture)
      if (const auto bitmap = DrawLessonPicture(*picture.Value))
        return platform::qt::ImageOf(bitmap->Data()).copy();
    return {};
  }
  return QTextBrowser::loadResource(type, name);
}
