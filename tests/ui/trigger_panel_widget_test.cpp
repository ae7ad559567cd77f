// The trigger page: what it sends for each control, how it follows the meter's replies,
// the interval box and its warning, the notices, the disabled PE+ group and the translations.
#include <QApplication>
#include <algorithm>
#include <QTranslator>
#include <QtTest>

#include "core/link/reply_builder.h"
#include "tests/support/recording_sender.h"
#include "ui/app/notices.h"
#include "ui/trigger/trigger_panel_widget.h"

using namespace voltarc;
using trigger::Protocol;
using voltarc::ui::TriggerPanelWidget;

namespace {
// Caption and text of one notice box routed through the test hook.
struct Box {
  QString caption, text;
};
}  // namespace

// init builds a fresh widget and router before every test function. reply feeds meter answers
// through the router, and last reads what the widget sent, so each step checks request, answer and
// resulting widget state.
class TrigerDlgTest : public QObject {
  Q_OBJECT

  testing::RecordingSender sender_;
  // Recreated in init, so the previous test's widget has no handlers left in it.
  ReplyRouter router_;
  std::unique_ptr<TriggerPanelWidget> dlg_;
  std::vector<Box> boxes_;
  // Every notice is recorded and answered false; no box is ever shown.
  ui::ScopedNoticeHook notices_{[this](QWidget*, const ui::Notice& n) {
    boxes_.push_back({n.caption, n.text});
    return false;
  }};

  // Register, operation and value of the last frame sent.
  std::tuple<int, int, int> last() const {
    // The last frame is read without a check, so this is called only after the widget has sent
    // something.
    const auto& f = sender_.sent.back();
    // The register is read as 16 bits from byte 3, the operation from byte 5 and the value from
    // byte 6.
    return {proto::U16(f.data() + 3), f[5], f[6]};
  }
  void reply(std::uint16_t reg, std::uint8_t op, std::uint8_t value) {
    // Builds the frame the meter would send, parses it and dispatches it to the handlers that
    // registerReplies installed.
    router_.Route(*ReplyView::Parse(RegisterReply(reg, op, value)));
  }
  // The meter finds a QC-class charger, whose protocols are then tried one by one: those in
  // `speaks` answer, the others are refused. Their radios become usable.
  void detectQcClass(std::vector<Protocol> speaks = {Protocol::Qc2, Protocol::Qc3, Protocol::Fcp, Protocol::Scp,
                                                     Protocol::Afc}) {
    // Sends the detect request and then the same two B150 answers that
    // detectSelectAndSetFollowTheMeter walks through one by one.
    dlg_->detectButton()->click();
    reply(0xB150, 1, 2);
    reply(0xB150, 3, 10);
    while (dlg_->panel().trying()) {
      // While trying, the last frame sent carries the protocol under test as its value.
      const auto tried = Protocol(std::get<2>(last()));
      const bool yes = std::find(speaks.begin(), speaks.end(), tried) != speaks.end();
      // A supported protocol echoes its own code. Any other protocol gets 8, which counts as a
      // refusal.
      reply(0xB153, 3, yes ? std::uint8_t(tried) : std::uint8_t(8));
    }
  }
  // Selects p after a full detection, then sends the B153 answer that makes the level radios
  // usable.
  void activate(Protocol p) {
    detectQcClass();
    dlg_->protocolRadio(p)->click();
    reply(0xB153, 1, 2);
  }

 private slots:
  void init() {
    sender_.sent.clear();
    router_ = ReplyRouter();
    boxes_.clear();
    // The widget sends through sender_, which only records frames.
    dlg_ = std::make_unique<TriggerPanelWidget>(sender_);
    dlg_->registerReplies(router_);
  }
  void cleanup() { dlg_.reset(); }

  void startsWithOnlyDetectionAndAutoSettingsUsable() {
    QVERIFY(dlg_->detectButton()->isEnabled());
    QVERIFY(dlg_->detectSfcpButton()->isEnabled());
    QVERIFY(dlg_->detectAllButton()->isEnabled());
    QVERIFY(dlg_->exitButton()->isEnabled());
    QVERIFY(dlg_->patternCombo()->isEnabled());
    QCOMPARE(dlg_->patternCombo()->count(), 6);
    // Item 3 is the looping up pattern.
    QCOMPARE(dlg_->patternCombo()->itemText(3), QStringLiteral("↗↗(Loop)"));
    QCOMPARE(dlg_->intervalEdit()->text(), QStringLiteral("1.000"));
    dlg_->intervalEdit()->clear();
    // maxLength is unlimited, so the five-character limit seen next comes from the edit's input
    // handling, not from maxLength.
    QCOMPARE(dlg_->intervalEdit()->maxLength(), 32767);  // the bound shown after a refusal has six
    QTest::keyClicks(dlg_->intervalEdit(), QStringLiteral("123456"));
    QCOMPARE(dlg_->intervalEdit()->text().size(), 5);
    QVERIFY(!dlg_->protocolRadio(Protocol::Qc2)->isEnabled());
    QVERIFY(!dlg_->levelRadio(0)->isEnabled());
    QVERIFY(!dlg_->qc3UpButton()->isEnabled());
    QVERIFY(!dlg_->scpSlider()->isEnabled());
    QVERIFY(!dlg_->autoTriggerCheck()->isEnabled());
    for (QWidget* w : dlg_->mtkGroup()->findChildren<QWidget*>()) QVERIFY(!w->isEnabled());
  }

  void detectSelectAndSetFollowTheMeter() {
    dlg_->detectButton()->click();
    QCOMPARE(last(), std::make_tuple(0xB150, 1, 9));
    reply(0xB150, 1, 2);
    // Detect is disabled while detection runs and enabled again once every protocol has answered.
    QVERIFY(!dlg_->detectButton()->isEnabled());
    reply(0xB150, 3, 10);
    // Each protocol is tried before any is offered.
    QCOMPARE(last(), std::make_tuple(0xB153, 1, 1));
    // No radio is offered until the last protocol has been tried.
    QVERIFY(!dlg_->protocolRadio(Protocol::Qc2)->isEnabled());
    // Protocols 1 to 3 answer with their own codes, 4 and 5 with 11. Radios are enabled for Qc2
    // and Fcp but not Scp or Afc, so the codes 1 to 5 are Qc2, Qc3, Fcp, Scp and Afc in that
    // order.
    for (int p : {1, 2, 3}) {
      QCOMPARE(last(), std::make_tuple(0xB153, 1, p));
      reply(0xB153, 3, std::uint8_t(p));
    }
    for (int p : {4, 5}) {
      QCOMPARE(last(), std::make_tuple(0xB153, 1, p));
      reply(0xB153, 3, 11);
    }
    QVERIFY(dlg_->protocolRadio(Protocol::Qc2)->isEnabled());
    QVERIFY(dlg_->protocolRadio(Protocol::Fcp)->isEnabled());
    QVERIFY(!dlg_->protocolRadio(Protocol::Scp)->isEnabled());
    QVERIFY(!dlg_->protocolRadio(Protocol::Afc)->isEnabled());
    QVERIFY(dlg_->detectButton()->isEnabled());
    QVERIFY(boxes_.empty());

    dlg_->protocolRadio(Protocol::Qc2)->click();
    QCOMPARE(last(), std::make_tuple(0xB153, 1, 1));
    QVERIFY(dlg_->protocolRadio(Protocol::Qc2)->isChecked());
    // While a selection waits for the meter, the other radios are disabled.
    QVERIFY(!dlg_->protocolRadio(Protocol::Fcp)->isEnabled());
    reply(0xB153, 1, 2);
    QVERIFY(dlg_->levelRadio(3)->isEnabled());
    QVERIFY(dlg_->autoTriggerCheck()->isEnabled());
    QVERIFY(dlg_->protocolStatus()->text().isEmpty());
    dlg_->levelRadio(1)->click();
    QCOMPARE(last(), std::make_tuple(0xB154, 1, 1));
    QVERIFY(dlg_->levelRadio(1)->isChecked());
    QVERIFY(!dlg_->levelRadio(0)->isChecked());
  }

  void aRefusalIsShown() {
    detectQcClass();
    dlg_->protocolRadio(Protocol::Qc3)->click();
    QCOMPARE(last(), std::make_tuple(0xB153, 1, 2));
    // 8 is refused: a box names the protocol, the radio is not checked, and detection stays
    // available.
    reply(0xB153, 3, 8);
    QCOMPARE(boxes_.size(), std::size_t(1));
    QCOMPARE(boxes_[0].caption, QStringLiteral("提示"));
    QCOMPARE(boxes_[0].text, QStringLiteral("QC3.0 被充电器拒绝"));
    QVERIFY(!dlg_->protocolRadio(Protocol::Qc3)->isChecked());
    QVERIFY(dlg_->detectButton()->isEnabled());
  }

  void scpSliderWritesItsPosition() {
    detectQcClass();
    dlg_->protocolRadio(Protocol::Scp)->click();
    reply(0xB153, 3, 4);
    QVERIFY(dlg_->scpSlider()->isEnabled());
    QCOMPARE(dlg_->scpSlider()->minimum(), 50);
    QCOMPARE(dlg_->scpSlider()->maximum(), 255);
    // Once SCP is confirmed the slider runs from 50 to 255 and opens at 139.
    QCOMPARE(dlg_->scpSlider()->value(), 139);
    const auto before = sender_.sent.size();
    dlg_->scpSlider()->setValue(150);
    QCOMPARE(sender_.sent.size(), before + 1);
    QCOMPARE(last(), std::make_tuple(0xB157, 1, 150));
    dlg_->scpSlider()->setValue(160);
    // A second move within the hold time is not sent yet, so a dragged slider does not flood the
    // meter.
    QCOMPARE(sender_.sent.size(), before + 1);  // held for 35 ms
  }

  void qc3ArrowsStep() {
    activate(Protocol::Qc3);
    dlg_->qc3UpButton()->click();
    // Each arrow sends one B155 frame: 1 for up, 0 for down.
    QCOMPARE(last(), std::make_tuple(0xB155, 1, 1));
    dlg_->qc3DownButton()->click();
    QCOMPARE(last(), std::make_tuple(0xB155, 1, 0));
  }

  void intervalBoxChecksItsBounds() {
    dlg_->intervalEdit()->setText(QStringLiteral("12"));
    // Called directly, without a focus change. An entry of 10 or more is replaced by "10.000" and
    // a box.
    dlg_->commitInterval();
    QCOMPARE(dlg_->intervalEdit()->text(), QStringLiteral("10.000"));
    QCOMPARE(boxes_.size(), std::size_t(1));
    QCOMPARE(boxes_[0].caption, QStringLiteral("输入错误提示"));
    QCOMPARE(boxes_[0].text, QStringLiteral("自动结束电流输入格式错误。请重新输入。\n应小于10.0"));
    dlg_->intervalEdit()->setText(QStringLiteral("0.05"));
    dlg_->commitInterval();
    // The lower bound is exclusive, so 0.05 itself is refused.
    QCOMPARE(boxes_.back().text, QStringLiteral("自动结束电流输入格式错误。请重新输入。\n应大于0.05"));
    dlg_->intervalEdit()->setText(QStringLiteral("0.06"));
    dlg_->commitInterval();
    // An accepted value is kept as typed, not padded to three decimals.
    QCOMPARE(dlg_->intervalEdit()->text(), QStringLiteral("0.06"));
    QCOMPARE(boxes_.size(), std::size_t(2));
  }

  void singleAutoTestEndsWithANotice() {
    activate(Protocol::Qc2);
    dlg_->patternCombo()->setCurrentIndex(0);
    dlg_->autoTriggerCheck()->click();
    QVERIFY(dlg_->autoTriggerCheck()->isChecked());
    // The default interval of 1.000 s becomes a 1000 ms step timer.
    QCOMPARE(dlg_->timers().PeriodOf(trigger::kAutoStepTimer), 1000);
    // Driving OnTimer directly makes four steps without waiting. After the fourth the single run
    // ends at level 3 with a notice.
    for (int i = 0; i < 4; ++i) dlg_->panel().OnTimer(trigger::kAutoStepTimer);
    QCOMPARE(last(), std::make_tuple(0xB154, 1, 3));
    QCOMPARE(boxes_.size(), std::size_t(1));
    QCOMPARE(boxes_[0].caption, QStringLiteral("提示"));
    QCOMPARE(boxes_[0].text, QStringLiteral("单次测试完成"));
    dlg_->autoTriggerCheck()->click();  // clearing leaves trigger mode
    // Clearing the check sends B152 with value 1.
    QCOMPARE(last(), std::make_tuple(0xB152, 1, 1));
  }

  void detectAllSaysNoProtocolIsSelected() {
    dlg_->detectAllButton()->click();
    QCOMPARE(last(), std::make_tuple(0xB151, 1, 0));
    // Detect-all sends B151 with value 0 and leaves no protocol selected.
    QCOMPARE(dlg_->protocolStatus()->text(), QStringLiteral("未选择协议"));
  }

  void translatesToEnglish() {
    QTranslator t;
    QVERIFY(t.load(QStringLiteral(":/i18n/trigger_en.qm")));
    qApp->installTranslator(&t);
    // Delivers the posted LanguageChange events so the widget retranslates now and not at the next
    // event loop turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(dlg_->detectButton()->text(), QStringLiteral("Detect"));
    QCOMPARE(dlg_->exitButton()->text(), QStringLiteral("Exit"));
    QCOMPARE(dlg_->protocolStatus()->text(), QStringLiteral("No protocol selected"));
    dlg_->intervalEdit()->setText(QStringLiteral("12"));
    dlg_->commitInterval();
    QCOMPARE(boxes_.back().caption, QStringLiteral("Input error"));
    // The bound stays in the same numeric form in the translated message.
    QCOMPARE(boxes_.back().text, QStringLiteral("Input format error. Please enter again.\nMust be less than 10.0"));
    detectQcClass();
    dlg_->protocolRadio(Protocol::Qc3)->click();
    reply(0xB153, 3, 8);
    QCOMPARE(boxes_.back().text, QStringLiteral("QC3.0 refused by the charger"));
    qApp->removeTranslator(&t);
    // Removing the translator and delivering the events again brings back the Chinese texts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCOMPARE(dlg_->detectButton()->text(), QStringLiteral("检测"));
  }
};

QTEST_MAIN(TrigerDlgTest)
#include "trigger_panel_widget_test.moc"
