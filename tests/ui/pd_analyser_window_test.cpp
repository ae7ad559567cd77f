// The PD analyser window offscreen over a recording sender: mode radios write the
// register, capture frames reach the list through the coalesced repaint, cell colours and
// texts, a click fills the tree and PDO list, hiding GoodCRCs re-filters, Export then
// Import gives the same rows, and closing selects Idle.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "core/link/reply_builder.h"
#include "core/link/router.h"
#include "core/pd/pd_capture.h"
#include "core/sim/sim_pd_partner.h"
#include "tests/support/recording_sender.h"
#include "ui/pd/pd_analyser_window.h"
#include "ui/pd/pd_message_model.h"
#include "ui/app/notices.h"

using namespace voltarc;
using namespace voltarc::ui;

namespace {

// Wraps the records in one PD capture live report, as the meter would send them.
proto::InReport Capture(std::vector<pd::PdCaptureRecord> records) {
  proto::InReport r = ReplyBuilder::Live(proto::LiveIndex::PdCapture);
  pd::PackCaptureFrame(records, 4000, 3205, r);
  return r;
}

// Src and Snk build the same kind of record and differ only in the two flags passed to MakeHeader;
// the message id defaults to 0.
pd::PdCaptureRecord Src(int type, std::vector<std::uint32_t> objs, int id = 0) {
  return pd::MakePdRecord(pd::RecordKind::Sop, pd::MakeHeader(type, int(objs.size()), id, true, true), objs);
}
pd::PdCaptureRecord Snk(int type, std::vector<std::uint32_t> objs, int id = 0) {
  return pd::MakePdRecord(pd::RecordKind::Sop, pd::MakeHeader(type, int(objs.size()), id, false, false), objs);
}

struct Rig {
  testing::RecordingSender sender;
  ReplyRouter router;
  QTemporaryDir dir;
  QString importFile;
  QStringList messages;
  std::unique_ptr<PdAnalyserWindow> dlg;
  std::vector<ReplyRouter::Registration> regs;
  // The monotonicSeconds hook returns this value, so a test moves the window's time by assigning
  // to it.
  double seconds = 100.0;  // the window's monotonic clock

  // Every box the window shows, as "caption|text".
  ScopedNoticeHook notices{[this](QWidget*, const Notice& n) {
    messages << n.caption + "|" + n.text;
    return false;
  }};

  Rig() {
    PdAnalyserWindow::Hooks h;
    // The import dialog is replaced by whatever importFile holds when Import is clicked; the test
    // clears it to stand for a cancelled pick.
    h.pickImportFile = [this](QWidget*) { return importFile; };

    h.saveFolder = [this] { return std::filesystem::path(dir.path().toStdString()); };
    // The local time is frozen: tm_year 124 is 2024 and tm_mon 4 is May, so an export is named
    // PD-24-05-17-09-30-05.data.
    h.localNow = [] {
      std::tm t{};
      t.tm_year = 124;
      t.tm_mon = 4;
      t.tm_mday = 17;
      t.tm_hour = 9;
      t.tm_min = 30;
      t.tm_sec = 5;
      return t;
    };
    h.monotonicSeconds = [this] { return seconds; };
    dlg = std::make_unique<PdAnalyserWindow>(sender, h);
    // The analyser's reply registrations are kept in regs for as long as the rig lives.
    regs = dlg->analyser().RegisterReplies(router);
    dlg->ShowAnalyser(true);
  }
  // Feed builds a capture report, parses it back into a ReplyView and routes it, the same path
  // meter replies take to the analyser.
  void Feed(std::vector<pd::PdCaptureRecord> recs) { router.Route(*ReplyView::Parse(Capture(std::move(recs)))); }
  QString Cell(int row, int col) const { return dlg->model()->index(row, col).data().toString(); }
  QColor Colour(int row, int col) const {
    return dlg->model()->index(row, col).data(Qt::BackgroundRole).value<QBrush>().color();
  }
};

}  // namespace

class PdDlgTest : public QObject {
  Q_OBJECT
 private slots:
  void radiosWriteTheModeRegister() {
    Rig rig;
    // Frames sent while the window was being built are dropped, so only the frame from the radio
    // click is counted.
    rig.sender.sent.clear();
    rig.dlg->findChild<QRadioButton*>(QStringLiteral("modeSniffer"))->click();
    QCOMPARE(rig.sender.sent.size(), std::size_t(1));
    const std::vector<std::uint8_t> want{0x55, 0x06, 0x31, 0x30, 0xB1, 0x01, 0x01, 0x6F, 0xFC, 0xD0};
    // std::equal compares only the first want.size() bytes of the sent frame with the expected
    // register write.
    QVERIFY(std::equal(want.begin(), want.end(), rig.sender.sent[0].begin()));
    // Sniffer enables the message buttons; the analyser is asked nothing else.
    QVERIFY(rig.dlg->findChild<QWidget*>(QStringLiteral("getSourceCap"))->isEnabled());
    QVERIFY(!rig.dlg->findChild<QWidget*>(QStringLiteral("eMarker"))->isEnabled());
    QCOMPARE(rig.dlg->requestedState(pd::PdControl::GetSourceCap), std::optional<bool>(true));
    // The meter's report checks the radio it names.
    const ReplyView mode =
        ReplyBuilder::Register(proto::Reg::AnalyserMode, proto::kRegRead).Raw(layout::kModeReport.mode, 2).view();
    rig.router.Route(mode);
    QVERIFY(rig.dlg->findChild<QRadioButton*>(QStringLiteral("modeMonitor"))->isChecked());
    QVERIFY(!rig.dlg->findChild<QRadioButton*>(QStringLiteral("modeSniffer"))->isChecked());
  }

  void rowsArriveOnTheRepaintTimerWithTheirColours() {
    Rig rig;
    rig.Feed({Src(1, {0x0001912C, 0xC1A4213C}), Snk(1, {})});
    // Routing the frame adds no rows right away; QTRY_COMPARE runs the event loop until the
    // repaint timer has delivered both.
    QCOMPARE(rig.dlg->model()->rowCount(), 0);  // not yet: the repaint is coalesced
    QTRY_COMPARE(rig.dlg->model()->rowCount(), 2);
    QCOMPARE(rig.Cell(0, 2), QStringLiteral("Source Cap"));
    QCOMPARE(rig.Cell(0, 4), QStringLiteral("5.00V/1.00A"));
    QCOMPARE(rig.Colour(0, 1), QColor(200, 200, 230));
    QCOMPARE(rig.Colour(0, 2), QColor(150, 255, 50));
    QCOMPARE(rig.Colour(0, 5), QColor(230, 230, 230));
    QCOMPARE(rig.dlg->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("信息描述"));

    // A click decodes the row into the tree and the PDO list.
    const QModelIndex first = rig.dlg->model()->index(0, 0);
    QTest::mouseClick(rig.dlg->list()->viewport(), Qt::LeftButton, {}, rig.dlg->list()->visualRect(first).center());
    // Decoding gives four top-level tree items, and only the first is expanded.
    QCOMPARE(rig.dlg->tree()->topLevelItemCount(), 4);
    QCOMPARE(rig.dlg->tree()->topLevelItem(0)->text(0), QStringLiteral("PD Packet [ SOP ]"));
    QVERIFY(rig.dlg->tree()->topLevelItem(0)->isExpanded());
    QVERIFY(!rig.dlg->tree()->topLevelItem(1)->isExpanded());
    auto* pdos = rig.dlg->findChild<QListWidget*>(QStringLiteral("pdoList"));
    QCOMPARE(pdos->count(), 2);
    QCOMPARE(pdos->item(1)->text(), QStringLiteral("3.30 - 21.00V , 3.000A"));
    // Each PDO list item keeps its raw 32-bit object under Qt::UserRole.
    QCOMPARE(pdos->item(1)->data(Qt::UserRole).value<quint32>(), 0xC1A4213Cu);
    auto* slider = rig.dlg->findChild<QSlider*>(QStringLiteral("ppsSlider"));
    // The slider takes its range from the second PDO of the clicked row, 3300 to 21000, and starts
    // at 5000.
    QCOMPARE(slider->minimum(), 3300);
    QCOMPARE(slider->maximum(), 21000);
    QCOMPARE(slider->value(), 5000);

    // Hiding GoodCRCs re-filters the rows already listed.
    rig.dlg->findChild<QCheckBox*>(QStringLiteral("hideGoodCrc"))->setChecked(true);
    // Turning the filter on also removes GoodCRC rows already listed, which leaves one of the two
    // rows.
    QTRY_COMPARE(rig.dlg->model()->rowCount(), 1);
    QCOMPARE(rig.Cell(0, 2), QStringLiteral("Source Cap √"));
  }

  void manyMessagesMakeFewRepaints() {
    Rig rig;
    int resets = 0, inserts = 0;
    connect(rig.dlg->model(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    connect(rig.dlg->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    // 500 reports with two records each give 1000 rows, with message ids cycling through 0 to 7.
    for (int i = 0; i < 500; ++i) rig.Feed({Src(3, {}, i & 7), Snk(1, {}, i & 7)});
    // Forcing the repaint flushes all 1000 rows, which must reach the view as a single insert or a
    // single reset.
    rig.dlg->RepaintNow();
    QCOMPARE(rig.dlg->model()->rowCount(), 1000);
    QCOMPARE(inserts + resets, 1);
  }

  void exportThenImportGivesTheSameRows() {
    Rig rig;
    rig.Feed({Src(1, {0x0001912C}), Snk(1, {}), Snk(2, {0x1304B12C}), Src(1, {})});
    rig.Feed({Src(3, {}, 1), Snk(1, {}, 1), Src(6, {}, 2), Snk(1, {}, 2)});
    rig.dlg->RepaintNow();
    QStringList before;
    for (int r = 0; r < rig.dlg->model()->rowCount(); ++r)
      for (int c = 0; c < 7; ++c) before << rig.Cell(r, c);
    rig.dlg->findChild<QPushButton*>(QStringLiteral("export"))->click();
    // The export is written into the saveFolder hook's folder, under the name built from the
    // frozen time.
    rig.importFile = rig.dir.filePath(QStringLiteral("PD-24-05-17-09-30-05.data"));
    QVERIFY(QFile::exists(rig.importFile));
    rig.dlg->findChild<QPushButton*>(QStringLiteral("import"))->click();
    QStringList after;
    for (int r = 0; r < rig.dlg->model()->rowCount(); ++r)
      for (int c = 0; c < 7; ++c) after << rig.Cell(r, c);
    // The rows after the import equal the rows before it, so importing replaces the list instead
    // of appending to it.
    QCOMPARE(after, before);
    QVERIFY(rig.messages.isEmpty());

    // A cancelled import leaves the list empty.
    rig.importFile.clear();
    rig.dlg->findChild<QPushButton*>(QStringLiteral("import"))->click();
    // With no file picked, the list is emptied and not restored.
    QCOMPARE(rig.dlg->model()->rowCount(), 0);
  }

  // The simulated monitor negotiation through the window. With VOLTARC_PD_SCREENSHOT=FILE
  // the window is also saved as a PNG (docs/pd-analyser.png comes from here).
  void monitoredNegotiationListsWithColours() {
    Rig rig;
    double vbus = 5.0;
    sim::SimWorld world;
    // The partner can change VBUS through setVbus, while the current stays at 1.2 A.
    world.vbus = [&] { return vbus; };
    world.setVbus = [&](double v) { vbus = v; };
    world.current = [] { return 1.2; };
    sim::SimPdPartner partner(sim::PdPartner::Monitor, world);
    rig.dlg->findChild<QRadioButton*>(QStringLiteral("modeMonitor"))->click();
    std::vector<proto::InReport> out;
    // The partner is started by handing it the mode write the Monitor click just sent.
    QVERIFY(partner.Handle(rig.sender.sent.back(), 0, out));
    for (std::int64_t t = 0; t < 4000; ++t) {
      out.clear();
      partner.Poll(t, out);
      // The simulation runs in 1 ms steps for 4 seconds, and the window clock moves with it
      // (100.000 to 103.999 s), so rows get increasing timestamps.
      rig.seconds = 100.0 + t / 1000.0;
      for (const auto& r : out) rig.router.Route(*ReplyView::Parse(r));
    }
    rig.dlg->RepaintNow();
    // The negotiation produces 33 rows in all.
    QCOMPARE(rig.dlg->model()->rowCount(), 33);
    int ppsRow = -1, cableRow = -1;
    for (int r = 0; r < rig.dlg->model()->rowCount(); ++r) {
      if (rig.Cell(r, 3) == QStringLiteral("请求 8.000V 4.000A")) ppsRow = r;
      if (rig.Cell(r, 3) == QStringLiteral("E-Marker数据线发来5个自定义数据包")) cableRow = r;
    }
    QVERIFY(ppsRow > 0);
    QCOMPARE(rig.Colour(ppsRow, 3), QColor(255, 200, 200));
    QCOMPARE(rig.Colour(cableRow, 1), QColor(80, 180, 200));
    const QModelIndex cable = rig.dlg->model()->index(cableRow, 0);
    rig.dlg->list()->scrollTo(cable);
    QTest::mouseClick(rig.dlg->list()->viewport(), Qt::LeftButton, {}, rig.dlg->list()->visualRect(cable).center());
    // The row is both clicked and selected, so the tree holds this row's decode, which must have
    // at least five top-level items.
    rig.dlg->list()->selectRow(cableRow);
    QVERIFY(rig.dlg->tree()->topLevelItemCount() >= 5);
    // The window is saved only when VOLTARC_PD_SCREENSHOT names a file, after resizing it and
    // centring the cable row.
    if (const QByteArray shot = qgetenv("VOLTARC_PD_SCREENSHOT"); !shot.isEmpty()) {
      rig.dlg->resize(1300, 640);
      QCoreApplication::processEvents();
      rig.dlg->list()->scrollTo(cable, QAbstractItemView::PositionAtCenter);
      QVERIFY(rig.dlg->grab().save(QString::fromLocal8Bit(shot)));
    }
  }

  void commandButtonsSendTheirMessages() {
    Rig rig;
    rig.dlg->findChild<QRadioButton*>(QStringLiteral("modeSniffer"))->click();
    // For each button the test checks three fields of the single frame it sends: the register at
    // bytes 3–4, the byte at offset 6 and the 16-bit header at bytes 7–8.
    struct Case {
      const char* name;
      std::uint16_t reg;
      std::uint8_t kind;
      std::uint16_t header;
    };
    for (const auto& c : {Case{"getSourceCap", 0xB132, 0xE0, 0x0087}, Case{"getSinkCap", 0xB132, 0xE0, 0x0088},
                          Case{"softReset", 0xB132, 0xE0, 0x008D}, Case{"vdmRequest", 0xB131, 0xE0, 0x108F},
                          Case{"appleVdm", 0xB131, 0xE0, 0x304F}}) {
      rig.sender.sent.clear();
      rig.dlg->findChild<QPushButton*>(QLatin1String(c.name))->click();
      QCOMPARE(rig.sender.sent.size(), std::size_t(1));
      const auto& f = rig.sender.sent[0];
      QCOMPARE(proto::U16(f.data() + 3), c.reg);
      QCOMPARE(f[6], c.kind);
      QCOMPARE(proto::U16(f.data() + 7), c.header);
    }
  }

  void doubleClickRequestsThePdoAndTheSliderFollows() {
    Rig rig;
    rig.dlg->findChild<QRadioButton*>(QStringLiteral("modeSniffer"))->click();
    rig.Feed({Src(1, {0x0001912C, 0x0002D12C, 0xC1A4213C})});
    rig.dlg->RepaintNow();
    rig.dlg->list()->clicked(rig.dlg->model()->index(0, 0));  // decode: the PDO list fills
    auto* pdos = rig.dlg->findChild<QListWidget*>(QStringLiteral("pdoList"));
    QCOMPARE(pdos->count(), 3);
    auto* slider = rig.dlg->findChild<QSlider*>(QStringLiteral("ppsSlider"));
    QVERIFY(slider->isEnabled());
    QCOMPARE(slider->minimum(), 3300);
    QCOMPARE(slider->maximum(), 21000);

    // Request objects sent so far (the mode query of the opening may go out in between).
    auto requests = [&] {
      std::vector<std::uint32_t> r;
      for (const auto& f : rig.sender.sent)
        if (proto::U16(f.data() + 3) == 0xB131 && proto::U16(f.data() + 7) == 0x1082) r.push_back(proto::U32(f.data() + 9));
      return r;
    };
    pdos->setCurrentRow(1);
    emit pdos->itemDoubleClicked(pdos->item(1));
    // The request is posted and not sent inside the click, so none has gone out yet; QTRY_COMPARE
    // waits for the event loop to send it.
    QVERIFY(requests().empty());  // posted, not sent inside the click
    QTRY_COMPARE(requests().size(), std::size_t(1));
    QCOMPARE(requests()[0], 0x2804B12Cu);
    // The second PDO is a fixed one, so the slider is disabled; choosing the third PDO below turns
    // it back on.
    QVERIFY(!slider->isEnabled());  // a fixed request

    pdos->setCurrentRow(2);
    emit pdos->itemDoubleClicked(pdos->item(2));
    QTRY_COMPARE(requests().size(), std::size_t(2));
    QVERIFY(slider->isEnabled());
    // The scroll bar's right arrow: 20 mV up, "调节:" in the log box, the request 100 ms later.
    const int before = slider->value();
    rig.dlg->findChild<QScrollBar*>(QStringLiteral("ppsScroll"))->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(slider->value(), before + 20);
    QVERIFY(rig.dlg->findChild<QPlainTextEdit*>(QStringLiteral("log"))->toPlainText().contains(QStringLiteral("5.02V")));
    QTRY_COMPARE(requests().size(), std::size_t(3));
    // The 11-bit field at bit 9 holds the slider value divided by 20: going from 5000 to 5020 puts
    // 251 there.
    QCOMPARE((requests()[2] >> 9) & 0x7FF, std::uint32_t((before + 20) / 20));
  }

  void vdmEditChecksWhatWasTyped() {
    Rig rig;
    auto* edit = rig.dlg->findChild<QLineEdit*>(QStringLiteral("vdmEdit"));
    edit->setText(QStringLiteral("FF008001"));
    emit edit->editingFinished();
    // A valid entry of eight hex digits is accepted and shown in lower case.
    QCOMPARE(edit->text(), QStringLiteral("ff008001"));
    edit->setText(QStringLiteral("12345678A"));
    emit edit->editingFinished();
    // Nine characters are refused with one notice, and the previous valid value stays in use for
    // sending.
    QCOMPARE(rig.messages.size(), 1);
    QVERIFY(rig.messages[0].contains(QStringLiteral("8位16进制")));
    rig.sender.sent.clear();
    rig.dlg->findChild<QPushButton*>(QStringLiteral("sendVdm"))->click();
    QCOMPARE(rig.sender.sent.size(), std::size_t(1));
    QCOMPARE(proto::U32(rig.sender.sent[0].data() + 9), 0xFF008001u);  // the last valid entry
  }

  void capturedIdentityRequestIsAnswered() {
    Rig rig;
    rig.dlg->findChild<QRadioButton*>(QStringLiteral("modeSniffer"))->click();
    rig.sender.sent.clear();
    // A request from the partner is answered at once with one frame and no click.
    rig.Feed({Src(15, {0xFF018104})});  // Enter Mode REQ from the partner
    QCOMPARE(rig.sender.sent.size(), std::size_t(1));
    QCOMPARE(proto::U16(rig.sender.sent[0].data() + 7), std::uint16_t(0x104F));
    QCOMPARE(proto::U32(rig.sender.sent[0].data() + 9), 0x05AC8044u);
    rig.Feed({Snk(15, {0xFF018104})});  // the meter's own: not answered
    QCOMPARE(rig.sender.sent.size(), std::size_t(1));
  }

  void ppsSliderStartsWithItsOwnRange() {
    Rig rig;
    auto* slider = rig.dlg->findChild<QSlider*>(QStringLiteral("ppsSlider"));
    // Before any capture, the slider has its own range of 3600 to 5000 with ticks every 140, sits
    // at its minimum, and is disabled together with the scroll bar.
    QCOMPARE(slider->minimum(), 3600);
    QCOMPARE(slider->maximum(), 5000);
    QCOMPARE(slider->tickInterval(), 140);
    QCOMPARE(slider->value(), 3600);
    QVERIFY(!slider->isEnabled());
    QVERIFY(!rig.dlg->findChild<QWidget*>(QStringLiteral("ppsScroll"))->isEnabled());
  }

  void closingSelectsIdleAndKeepsTheList() {
    Rig rig;
    rig.dlg->findChild<QRadioButton*>(QStringLiteral("modeSniffer"))->click();
    rig.Feed({Src(3, {})});
    rig.sender.sent.clear();
    rig.dlg->close();
    QVERIFY(!rig.dlg->isVisible());
    // Closing sends one frame with 0 at offset 6 and checks the Idle radio, while the captured row
    // stays in the analyser's store.
    QCOMPARE(rig.sender.sent.size(), std::size_t(1));
    QCOMPARE(rig.sender.sent[0][6], std::uint8_t(0));
    QVERIFY(rig.dlg->findChild<QRadioButton*>(QStringLiteral("modeIdle"))->isChecked());
    QCOMPARE(rig.dlg->analyser().store().rowCount(), std::size_t(1));
  }
};

QTEST_MAIN(PdDlgTest)
#include "pd_analyser_window_test.moc"
