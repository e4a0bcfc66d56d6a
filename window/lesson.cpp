/*
 * Reads one JSON resource into lists of keyed texts and answers lookups from them. The single
 * TLesson is built on the first call of Get and has no method that changes it afterwards, so
 * references into it stay good while the program runs. Lookups scan the lists in order and give an
 * empty result for an unknown key. The guide and the run files are not kept: they are read from
 * the resources at each call.
 */
#include "lesson.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "run_speeds.h"

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so callers cannot
// tell the two apart.
QString Resource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

// The lessons' files, in the window's library.
static void LoadLessons() { Q_INIT_RESOURCE(lessons); }

const TLesson& TLesson::Get() {
  static const TLesson lesson;
  return lesson;
}

TLesson::TLesson() {
  // Registers the resources before the first ":/lessons" path is opened. Q_INIT_RESOURCE does not
  // work inside a namespace, which is why it has a function of its own outside one.
  LoadLessons();
  // JSON that is missing or does not parse becomes an empty object here; the loops below then add
  // nothing, and lookups return empty texts.
  const QJsonObject root =
      QJsonDocument::fromJson(Resource(QStringLiteral(":/lessons/lesson.json")).toUtf8()).object();
  const QJsonObject hint = root[QStringLiteral("hint")].toObject();
  HintText = hint[QStringLiteral("text")].toString();
  for (const QJsonValue action : hint[QStringLiteral("actions")].toArray())
    HintButtons << action.toString();
  const auto named = [&root](const char* key, std::vector<TNamed>& into) {
    const QJsonObject object = root[QString::fromUtf8(key)].toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
      into.push_back({it.key(), it.value().toString()});
  };
  named("actions", Actions);
  named("commands", Commands);
  named("notes", Notes);
  named("charts", Charts);
  for (const QJsonValue control : root[QStringLiteral("controls")].toArray()) {
    const QJsonObject tip = control.toObject();
    // One tip can serve several controls: two names in "names" make two entries with the same
    // text.
    for (const QJsonValue name : tip[QStringLiteral("names")].toArray())
      Controls.push_back({name.toString(), tip[QStringLiteral("tip")].toString()});
  }
  for (const QJsonValue measure : root[QStringLiteral("measures")].toArray()) {
    const QJsonObject m = measure.toObject();
    Measures.push_back(
        {m[QStringLiteral("column")].toString(),
         {m[QStringLiteral("title")].toString(), m[QStringLiteral("axis")].toString(),
          m[QStringLiteral("meaning")].toString()}});
  }
  for (const QJsonValue world : root[QStringLiteral("examples")].toArray()) {
    const QJsonObject w = world.toObject();
    TLessonExample example;
    example.File = w[QStringLiteral("file")].toString();
    example.Title = w[QStringLiteral("title")].toString();
    example.Shows = w[QStringLiteral("shows")].toString();
    example.Notice = w[QStringLiteral("notice")].toString();
    // A speed that is missing or has an unknown key falls back to kDesignedSpeed, so Speed is set
    // in either case.
    example.Speed =
        SpeedKeyed(w[QStringLiteral("speed")].toString().toStdString()).value_or(kDesignedSpeed);
    example.Stopped = w[QStringLiteral("stopped")].toBool();
    example.Watch = w[QStringLiteral("watch")].toInt();
    for (const QJsonValue action : w[QStringLiteral("actions")].toArray())
      example.Actions << action.toString();
    Worlds.push_back(example);
  }
}

namespace {

QString Named(const auto& named, const QString& key) {
  for (const auto& entry : named)
    if (entry.Key == key) return entry.Text;
  return {};
}

}  // namespace

QString TLesson::ControlTip(std::string_view control) const {
  return Named(Controls, QString::fromUtf8(control.data(), static_cast<qsizetype>(control.size())));
}

QString TLesson::CommandTip(const QString& command) const { return Named(Commands, command); }

// With tick 500 a text "Run to {tick}" becomes "Run to 500"; a text without the placeholder comes
// back unchanged.
QString TLesson::ActionLabel(const QString& action, int tick) const {
  return Named(Actions, action).replace(QStringLiteral("{tick}"), QString::number(tick));
}

QString TLesson::Note(const QString& key) const { return Named(Notes, key); }

QString TLesson::ChartText(const QString& key) const { return Named(Charts, key); }

TLessonMeasure TLesson::Measure(std::string_view column) const {
  const QString key = QString::fromUtf8(column.data(), static_cast<qsizetype>(column.size()));
  for (const auto& [name, measure] : Measures)
    if (name == key) return measure;
  return {};
}

QString TLesson::Guide() const { return Resource(QStringLiteral(":/lessons/guide.md")); }

QString TLesson::RunFile(const TLessonExample& example) const {
  return Resource(QStringLiteral(":/lessons/examples/%1").arg(example.File));
}

// Leaves out the keys, the guide and the run files; the hint comes first.
QStringList TLesson::Texts() const {
  QStringList texts{HintText};
  for (const auto* named : {&Controls, &Commands, &Actions, &Notes, &Charts})
    for (const TNamed& entry : *named) texts << entry.Text;
  for (const auto& [name, measure] : Measures)
    texts << measure.Title << measure.Axis << measure.Meaning;
  for (const TLessonExample& example : Worlds)
    texts << example.Title << example.Shows << example.Notice;
  return texts;
}

// Empty text stays empty, so that a control without a tip gets no tooltip instead of an empty
// paragraph. The text is escaped because Qt would otherwise read its special characters as markup.
QString Tip(const QString& text) {
  // Rich text is wrapped where plain text would make one long line.
  return text.isEmpty() ? text : QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped());
}
