// The settings dialog offscreen: every control writes its key in its form at once, the
// save folder checks with their messages, the colour codes, and the restart on a
// language change, all through hooks so nothing blocks.
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <memory>
#include <optional>

#include "core/config/profile.h"
#include "core/config/settings.h"
#include "ui/app/languages.h"
#include "ui/view/settings_dialog.h"
#include "ui/app/notices.h"

using namespace voltarc;
using namespace voltarc::ui;

namespace {

// One notice box as the fixture's hook receives it; pathChecks compares both parts with its
// expected row.
struct Message {
  QString title;
  QString text;
};

struct Fixture {
  QTemporaryDir dir;
  // The file Raw reads back. The constructor never creates it, so tests can check that an action
  // wrote nothing by asserting it does not exist.
  std::filesystem::path ini;
  // Heap-held so tests can call its setters before Make; each dialog built by Make reads its
  // values then.
  std::unique_ptr<AppSettings> settings;
  std::vector<Message> messages;
  std::unique_ptr<ScopedNoticeHook> notices;  // every box goes to messages
  std::optional<QColor> nextColor;  // what the colour picker answers (nullopt: cancel)
  QString nextFolder;               // what the folder picker answers (empty: cancel)
  // Last caption the folder picker received; browseWritesTheChosenFolder checks it even when the
  // pick is cancelled.
  QString folderCaption;
  QStringList startedWith;  // program followed by its arguments
  // Result the startProgram hook reports; false makes the new instance count as failed to start.
  bool startSucceeds = true;
  // Counts calls to endProgram, which the dialog makes only after a restart started.
  int ends = 0;

  Fixture() {
    ini = std::filesystem::path(dir.path().toStdString()) / "config.ini";
    // The data folder under the temporary folder is the save path a fresh dialog shows, as
    // opensWithTheStoredValues expects.
    settings = std::make_unique<AppSettings>(ini, std::filesystem::path(dir.path().toStdString()) / "data");
  }
  QString Raw(const char* section, const char* key) const {
    // A fresh PrivateProfile on every call, so the result is what is on disk at that moment, even
    // in the middle of a signal handler.
    PrivateProfile p(ini);  // read back from the file, not from the dialog
    auto v = p.Find(section, key);
    // "<missing>" keeps an absent key apart from a key stored as an empty string, which the title
    // test writes on purpose.
    return v ? QString::fromStdString(*v) : QStringLiteral("<missing>");
  }
  // A dialog whose hooks record instead of blocking; the real program file and
  // command line stay, so the restart arguments are the real ones.
  std::unique_ptr<SettingsDialog> Make(std::optional<QString> title = QStringLiteral("VOLTARC")) {
    // The colours come from the same settings object, so the buttons show the stored or default
    // COLOR keys.
    auto dlg = std::make_unique<SettingsDialog>(*settings, SettingsDialog::ColorsFromSettings(*settings), title);
    auto& h = dlg->hooks();
    // A cancelled pick answers with an invalid QColor().
    h.pickColor = [this](QWidget*, const QColor&) { return nextColor.value_or(QColor()); };
    h.pickFolder = [this](QWidget*, const QString& caption, const QString&) {
      folderCaption = caption;
      return nextFolder;
    };
    // Installed only on the first Make, so making a second dialog from the same fixture does not
    // stack a second hook.
    if (!notices)
      notices = std::make_unique<ScopedNoticeHook>([this](QWidget*, const Notice& n) {
        // Every notice is kept in order and answered with false, so a question counts as "no".
        messages.push_back({n.caption, n.text});
        return false;
      });
    // Records the command line instead of launching anything. The result decides whether the
    // dialog goes on to end the program.
    h.startProgram = [this](const QString& program, const QStringList& args) {
      startedWith = QStringList{program} + args;
      return startSucceeds;
    };
    h.endProgram = [this] { ++ends; };
    return dlg;
  }
};

// Shows the dialog and makes it the active window, so focus changes happen as for a user.
void ShowActive(SettingsDialog& dlg) {
  // The window must be active before any setFocus, or the focus moves in EnterText never produce
  // the focus-out that makes the dialog store the text.
  dlg.show();
  dlg.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&dlg));
}

// Types `text` into `edit` as a user would, then moves the focus away (the edit loses it).
void EnterText(SettingsDialog& dlg, QLineEdit* edit, const QString& text) {
  edit->setFocus();
  // Select-all then Backspace empties the edit by a key press, like a user, before the new text
  // goes in.
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  edit->insert(text);  // typed input, also for texts beyond Latin-1
  // Focus goes to whichever of the two edits is not being typed into. Leaving the edit is what
  // finishes editing.
  QWidget* other = edit == dlg.pathEdit() ? static_cast<QWidget*>(dlg.titleEdit()) : dlg.pathEdit();
  other->setFocus();
  // Delivers the pending focus events, so the key is on disk when the helper returns.
  QCoreApplication::processEvents();
}

// The dialog shows and stores a browsed folder with the platform's separators; tests compare
// against this form.
QString Native(const QString& p) { return QDir::toNativeSeparators(p); }

}  // namespace

// Each private slot is a test function. initTestCase runs once before the first one.
class SetDlgTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { InstallFontSubstitutes(); }

  void opensWithTheStoredValues() {
    Fixture f;
    {
      auto dlg = f.Make();
      // The save path defaults to the data folder given to AppSettings, shown as std::filesystem
      // writes it.
      QCOMPARE(dlg->pathEdit()->text(),
               QString::fromStdString((std::filesystem::path(f.dir.path().toStdString()) / "data").string()));
      QCOMPARE(dlg->titleEdit()->text(), QStringLiteral("VOLTARC"));
      // Default widths sit at index 1, because index 0 is the blank item (see
      // widthsAndSnapshotSizeAreWritten).
      QCOMPARE(dlg->list(setdlg::kVoltageWidthList)->currentIndex(), 1);
      QCOMPARE(dlg->list(setdlg::kCurrentWidthList)->currentIndex(), 1);
      QCOMPARE(dlg->list(setdlg::kImageSizeList)->currentText(), QStringLiteral("720P"));
      QCOMPARE(dlg->list(setdlg::kLanguageList)->currentIndex(), 0);
      QCOMPARE(dlg->list(setdlg::kVoltageStyleList)->currentIndex(), 0);
      QCOMPARE(dlg->list(setdlg::kCurrentStyleList)->currentIndex(), 0);
      QCOMPARE(dlg->colorButton(1)->color(), QColor(255, 255, 80));  // yellow
      QCOMPARE(dlg->colorButton(2)->color(), QColor(80, 255, 255));  // light cyan
      QCOMPARE(dlg->colorButton(3)->color(), QColor(60, 60, 60));    // dark grey
    }
    // The first dialog is destroyed by the closing brace, so the check also covers anything it
    // might write on destruction.
    QVERIFY(!std::filesystem::exists(f.ini));  // opening writes nothing

    f.settings->SetVoltageWidth(3);
    // 7 has no entry in the list, so the combo falls back to index 0, the blank item.
    f.settings->SetCurrentWidth(7);  // out of range: the blank item
    // 9 is outside the size list; the combo shows index 1, the same as the 720P default.
    f.settings->SetImageSize(9);     // counts as 720P
    f.settings->SetLanguage(2);
    f.settings->SetSavePath("/somewhere/else");
    // std::nullopt means no chart is attached. The title edit stays empty whatever is stored.
    auto dlg = f.Make(std::nullopt);
    QCOMPARE(dlg->list(setdlg::kVoltageWidthList)->currentIndex(), 3);
    QCOMPARE(dlg->list(setdlg::kCurrentWidthList)->currentIndex(), 0);
    QCOMPARE(dlg->list(setdlg::kImageSizeList)->currentIndex(), 1);
    QCOMPARE(dlg->list(setdlg::kLanguageList)->currentIndex(), 2);
    QCOMPARE(dlg->pathEdit()->text(), QStringLiteral("/somewhere/else"));
    QCOMPARE(dlg->titleEdit()->text(), QString());  // no chart title handed in
  }

  // One row per colour button: the control id, the ColorRole code expected in curveColorChanged,
  // and its key in COLOR.
  void colourButtonsSendTheirCodeThenWriteTheKey_data() {
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("key");
    QTest::newRow("voltage") << int(setdlg::kVoltageColorButton) << 1 << "Voltage";
    QTest::newRow("current") << int(setdlg::kCurrentColorButton) << 2 << "Current";
    QTest::newRow("background") << int(setdlg::kBackgroundColorButton) << 3 << "Background";
    QTest::newRow("grid") << int(setdlg::kGridColorButton) << 4 << "Grid";
    QTest::newRow("border") << int(setdlg::kAxesColorButton) << 5 << "Axes";
    QTest::newRow("time") << int(setdlg::kLabelColorButton) << 6 << "Label";
  }
  void colourButtonsSendTheirCodeThenWriteTheKey() {
    QFETCH(int, control);
    QFETCH(int, code);
    QFETCH(QString, key);
    Fixture f;
    auto dlg = f.Make();
    QSignalSpy spy(dlg.get(), &SettingsDialog::curveColorChanged);
    // The key is still unwritten when the signal arrives (the colour goes out first).
    QString keyAtSignal;
    // Reads the file from inside the signal. The test then expects "<missing>", which proves the
    // dialog emits before it writes.
    connect(dlg.get(), &SettingsDialog::curveColorChanged, this,
            [&] { keyAtSignal = f.Raw("COLOR", key.toUtf8().constData()); });
    auto* button = qobject_cast<QPushButton*>(dlg->control(control));
    QVERIFY(button);

    // A cancelled pick must neither emit nor create config.ini.
    f.nextColor = std::nullopt;  // cancelled: nothing happens
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!std::filesystem::exists(f.ini));

    f.nextColor = QColor(0x12, 0x34, 0xAB);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(int(spy[0][0].value<ColorRole>()), code);
    QCOMPARE(spy[0][1].value<QColor>(), QColor(0x12, 0x34, 0xAB));
    QCOMPARE(keyAtSignal, QStringLiteral("<missing>"));
    // Worked example: R 0x12, G 0x34, B 0xAB pack as 0x00AB3412, and "%06x" prints "ab3412", lower
    // case with no prefix.
    QCOMPARE(f.Raw("COLOR", key.toUtf8().constData()), QStringLiteral("ab3412"));  // 0x00BBGGRR, "%06x"
    // colorButton is indexed by the same code as the signal, so it goes from 1 to 6.
    QCOMPARE(dlg->colorButton(code)->color(), QColor(0x12, 0x34, 0xAB));
  }

  void stylesAreSignalledAndNotStored() {
    Fixture f;
    auto dlg = f.Make();
    QSignalSpy spy(dlg.get(), &SettingsDialog::penStyleChanged);
    // Style list item i maps to expected[i]; index 4 is the dash-dot-dot style.
    const Qt::PenStyle expected[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                     Qt::DashDotDotLine};
    for (int series = 0; series < 2; ++series) {
      QComboBox* combo = dlg->list(series == 0 ? setdlg::kVoltageStyleList : setdlg::kCurrentStyleList);
      // Both combos start at index 0, so going 4, 3, 2, 1, 0 changes the index five times.
      // Starting with 0 would emit nothing for that step.
      for (int i : {4, 3, 2, 1, 0}) combo->setCurrentIndex(i);
    }
    QCOMPARE(spy.count(), 10);
    for (int k = 0; k < 10; ++k) {
      // Signals 0 to 4 come from the voltage list (series 0) and 5 to 9 from the current list. For
      // example k = 7 is series 1, index 2, DotLine.
      QCOMPARE(spy[k][0].toInt(), k / 5);
      QCOMPARE(spy[k][1].value<Qt::PenStyle>(), expected[4 - k % 5]);
    }
    // Styles only reach the chart through the signal; nothing goes to the ini.
    QVERIFY(!std::filesystem::exists(f.ini));
  }

  void widthsAndSnapshotSizeAreWritten() {
    Fixture f;
    auto dlg = f.Make();
    QSignalSpy spy(dlg.get(), &SettingsDialog::lineWidthChanged);
    // Width list item i stands for width i. The signal carries the series (0 voltage, 1 current)
    // and that width.
    dlg->list(setdlg::kVoltageWidthList)->setCurrentIndex(4);
    dlg->list(setdlg::kCurrentWidthList)->setCurrentIndex(2);
    QCOMPARE(f.Raw("WIDTH", "Voltage"), QStringLiteral("4"));
    QCOMPARE(f.Raw("WIDTH", "Current"), QStringLiteral("2"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy[0], (QList<QVariant>{0, 4}));
    QCOMPARE(spy[1], (QList<QVariant>{1, 2}));

    // The blank item is no width: nothing stored, the list shows the stored width again.
    dlg->list(setdlg::kVoltageWidthList)->setCurrentIndex(0);
    QCOMPARE(f.Raw("WIDTH", "Voltage"), QStringLiteral("4"));
    QCOMPARE(dlg->list(setdlg::kVoltageWidthList)->currentIndex(), 4);
    QCOMPARE(spy.count(), 2);

    // Starts from 0 because the combo opens at 1, so each step is a real change. The key stores
    // the list index.
    for (int i : {0, 4, 2}) {
      dlg->list(setdlg::kImageSizeList)->setCurrentIndex(i);
      QCOMPARE(f.Raw("DATA", "ImageSize"), QString::number(i));
    }
  }

  void titleIsWrittenWhenTheEditLosesFocus() {
    Fixture f;
    auto dlg = f.Make(QStringLiteral("VOLTARC"));
    ShowActive(*dlg);
    QSignalSpy spy(dlg.get(), &SettingsDialog::chartTitleChanged);
    // Text outside Latin-1 must come back from the file unchanged, so it is written and read as
    // UTF-8.
    EnterText(*dlg, dlg->titleEdit(), QStringLiteral("充电器 65W"));
    QCOMPARE(f.Raw("STRING", "Title"), QStringLiteral("充电器 65W"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy[0][0].toString(), QStringLiteral("充电器 65W"));
    // An empty edit still writes the key with an empty value, not a missing one.
    EnterText(*dlg, dlg->titleEdit(), QString());  // an empty title is stored too
    QCOMPARE(f.Raw("STRING", "Title"), QString());
    QCOMPARE(f.settings->Title(), std::string());

    // With no chart title handed in the key is still written, no chart is told.
    Fixture g;
    // A second fixture with its own folder and file, so this dialog's write cannot be confused
    // with the first one's.
    auto other = g.Make(std::nullopt);
    ShowActive(*other);
    QSignalSpy none(other.get(), &SettingsDialog::chartTitleChanged);
    EnterText(*other, other->titleEdit(), QStringLiteral("Bench"));
    QCOMPARE(g.Raw("STRING", "Title"), QStringLiteral("Bench"));
    QCOMPARE(none.count(), 0);
  }

  void pathChecks_data() {
    // Each row gives the typed folder, whether STRING/Path takes it, the expected notice box (""
    // for none) and whether the folder exists afterwards.
    QTest::addColumn<QString>("relative");  // below the temporary folder; "" = empty edit
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("existsAfter");
    QTest::newRow("existing") << "here" << true << ""
                              << "" << true;
    // One missing level is created, then stored.
    QTest::newRow("created, one level") << "new" << true << ""
                                        << "" << true;
    // A folder is created only one level deep. With "a" missing, "a/b" fails, nothing is created
    // and the old path stays.
    QTest::newRow("two levels missing") << "a/b" << false << "错误提示"
                                        << "创建失败!" << false;
    // The name exists but is a file. Creation fails and the file is left in place.
    QTest::newRow("names a file") << "file.txt" << false << "错误提示"
                                  << "创建失败!" << true;
    // An empty edit only asks for a path; no check touches the disk.
    QTest::newRow("empty") << "" << false << "提示"
                           << "Please enter a Path." << false;
  }
  void pathChecks() {
    QFETCH(QString, relative);
    QFETCH(bool, written);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(bool, existsAfter);
    Fixture f;
    // Sets up the "here" and "file.txt" entries the rows refer to, before the dialog opens.
    QDir(f.dir.path()).mkdir(QStringLiteral("here"));
    QFile file(f.dir.filePath(QStringLiteral("file.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A recognisable old value, so a refused path can be seen to leave the key untouched.
    f.settings->SetSavePath("/previous");
    auto dlg = f.Make();
    ShowActive(*dlg);

    const QString text = relative.isEmpty() ? QString() : f.dir.filePath(relative);
    EnterText(*dlg, dlg->pathEdit(), text);
    QCOMPARE(f.Raw("STRING", "Path"), written ? text : QStringLiteral("/previous"));
    if (message.isEmpty()) {
      QCOMPARE(f.messages.size(), std::size_t{0});
    } else {
      QCOMPARE(f.messages.size(), std::size_t{1});
      QCOMPARE(f.messages[0].title, title);
      QCOMPARE(f.messages[0].text, message);
    }
    // Skipped for the empty row, where there is no path to look up.
    if (!text.isEmpty()) QCOMPARE(QFileInfo::exists(text), existsAfter);
  }

  void browseWritesTheChosenFolder() {
    Fixture f;
    f.settings->SetSavePath("/previous");
    auto dlg = f.Make();
    // An empty answer counts as cancel: the edit and the key keep "/previous".
    f.nextFolder.clear();  // cancel
    QTest::mouseClick(dlg->browseButton(), Qt::LeftButton);
    QCOMPARE(f.folderCaption, QStringLiteral("Select folder"));
    QCOMPARE(dlg->pathEdit()->text(), QStringLiteral("/previous"));
    QCOMPARE(f.Raw("STRING", "Path"), QStringLiteral("/previous"));

    f.nextFolder = f.dir.path();
    QTest::mouseClick(dlg->browseButton(), Qt::LeftButton);
    // A chosen folder is stored at once, without the focus leaving the edit, and in native
    // separators.
    QCOMPARE(dlg->pathEdit()->text(), Native(f.dir.path()));
    QCOMPARE(f.Raw("STRING", "Path"), Native(f.dir.path()));
  }

  void languageChangeWritesTheKeyAndRestarts() {
    Fixture f;
    auto dlg = f.Make();
    ShowActive(*dlg);
    QSignalSpy changed(dlg.get(), &SettingsDialog::languageChanged);
    // Index 3 differs from the stored 0, so the change goes through. There is no recording hook,
    // so nothing is asked first.
    dlg->list(setdlg::kLanguageList)->setCurrentIndex(3);
    QCOMPARE(f.Raw("LANGUAGE", "value"), QStringLiteral("3"));
    QCOMPARE(changed.count(), 1);
    // The restart command is the program's own file plus its arguments without argv[0].
    QCOMPARE(f.startedWith,
             QStringList{QCoreApplication::applicationFilePath()} + QCoreApplication::arguments().mid(1));
    QCOMPARE(f.ends, 1);
    // After a started restart the dialog closes as rejected, not accepted.
    QVERIFY(!dlg->isVisible());
    QCOMPARE(dlg->result(), int(QDialog::Rejected));
  }

  void languageChangeKeepsRunningWhenTheNewInstanceFails() {
    Fixture f;
    f.startSucceeds = false;
    auto dlg = f.Make();
    // These hooks replace the program file and arguments, so the recorded command line is fully
    // known.
    dlg->hooks().programFile = [] { return QStringLiteral("/opt/voltarc/voltarc"); };
    dlg->hooks().programArguments = [] { return QStringList{"--config", "/tmp/c.ini"}; };
    dlg->list(setdlg::kLanguageList)->setCurrentIndex(1);
    QCOMPARE(f.Raw("LANGUAGE", "value"), QStringLiteral("1"));
    QCOMPARE(f.startedWith, (QStringList{"/opt/voltarc/voltarc", "--config", "/tmp/c.ini"}));
    // The key stays written even though the new instance failed; only endProgram is skipped, so
    // this program keeps running.
    QCOMPARE(f.ends, 0);
  }

  // The restart would end a running recording: the dialog asks first, and "no" changes
  // nothing at all.
  void languageChangeDuringARecordingAsksFirst() {
    for (const bool answer : {false, true}) {
      Fixture f;
      // Language 1 is in force, so the "no" branch can check that the list goes back to it.
      f.settings->SetLanguage(1);
      auto dlg = f.Make();
      QStringList asked;
      dlg->hooks().recordingRunning = [] { return true; };
      // Created after the fixture's hook. The test expects this one to receive the question, and
      // passes other notices on to f.messages.
      ScopedNoticeHook questions([&](QWidget*, const Notice& n) {
        if (!n.question) {
          f.messages.push_back({n.caption, n.text});
          return false;
        }
        asked << n.text;
        // Returns the loop's answer: false is "no", true is "yes".
        return answer;
      });
      QSignalSpy changed(dlg.get(), &SettingsDialog::languageChanged);
      dlg->list(setdlg::kLanguageList)->setCurrentIndex(3);
      QCOMPARE(asked.size(), 1);
      QVERIFY(asked[0].contains(QStringLiteral("A recording is running")));
      if (answer) {
        QCOMPARE(f.Raw("LANGUAGE", "value"), QStringLiteral("3"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.ends, 1);
      } else {
        QCOMPARE(f.Raw("LANGUAGE", "value"), QStringLiteral("1"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.ends, 0);
        QVERIFY(f.startedWith.isEmpty());
        // On "no" the combo is reset to the stored index, and neither the key nor the restart
        // hooks are touched.
        QCOMPARE(dlg->list(setdlg::kLanguageList)->currentIndex(), 1);  // shows the language still in force
      }
    }
    // Without a recording nothing is asked.
    Fixture f;
    auto dlg = f.Make();
    bool askedAtAll = false;
    dlg->hooks().recordingRunning = [] { return false; };
    ScopedNoticeHook questions([&](QWidget*, const Notice& n) {
      if (!n.question) {
        f.messages.push_back({n.caption, n.text});
        return false;
      }
      // Answers "yes" if ever asked. The test expects the restart to happen without any question.
      return askedAtAll = true;
    });
    dlg->list(setdlg::kLanguageList)->setCurrentIndex(2);
    QVERIFY(!askedAtAll);
    QCOMPARE(f.ends, 1);
  }

  // Destroying the dialog while an edit has the focus sends that edit's last
  // editingFinished; it must not reach the half-destroyed dialog.
  void destroyedWithAFocusedEdit() {
    Fixture f;
    auto dlg = f.Make();
    ShowActive(*dlg);
    dlg->titleEdit()->setFocus();
    // Waits until the edit really holds the focus, so destruction triggers its editingFinished.
    QTRY_VERIFY(dlg->titleEdit()->hasFocus());
    // setText fills the edit without finishing the edit, so only the destruction path could write
    // the key.
    dlg->titleEdit()->setText(QStringLiteral("typed, not confirmed"));
    dlg.reset();
    // The key was never written, so the edit's final editingFinished did not reach the dialog's
    // handler.
    QCOMPARE(f.Raw("STRING", "Title"), QStringLiteral("<missing>"));
  }

  void textsInEveryLanguage_data() {
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("windowTitle");
    QTest::addColumn<QString>("browse");
    // The trailing underscore keeps the column name apart from the C++ keyword.
    QTest::addColumn<QString>("auto_");
    QTest::newRow("zh_CN") << "zh_CN"
                           << "软件设置"
                           << "浏览..."
                           << "自动";
    QTest::newRow("zh_TW") << "zh_TW"
                           << "軟體設定"
                           << "瀏覽..."
                           << "自動";
    QTest::newRow("en") << "en"
                        << "App Settings"
                        << "Browse..."
                        << "Auto";
  }
  void textsInEveryLanguage() {
    QFETCH(QString, suffix);
    QFETCH(QString, windowTitle);
    QFETCH(QString, browse);
    QFETCH(QString, auto_);
    QTranslator t;
    // Loaded from the embedded resources under the set_ prefix; a missing file fails the row here.
    QVERIFY(t.load(QStringLiteral(":/i18n/set_%1.qm").arg(suffix)));
    // Installed only while the dialog is built, so the checks read the texts it got at
    // construction.
    QCoreApplication::installTranslator(&t);
    Fixture f;
    auto dlg = f.Make();
    QCoreApplication::removeTranslator(&t);
    QCOMPARE(dlg->windowTitle(), windowTitle);
    QCOMPARE(dlg->browseButton()->text(), browse);
    QCOMPARE(dlg->list(setdlg::kLanguageList)->itemText(0), auto_);
    // "English" and the style pattern are the same in every translation.
    QCOMPARE(dlg->list(setdlg::kLanguageList)->itemText(3), QStringLiteral("English"));
    QCOMPARE(dlg->list(setdlg::kVoltageStyleList)->itemText(4), QStringLiteral("_.._.._"));
  }
};

QTEST_MAIN(SetDlgTest)
#include "settings_dialog_test.moc"
