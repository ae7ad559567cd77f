// Renders voltarc.svg to the PNG sizes of the hicolor theme (run by render-icons; the PNGs
// are committed so the build needs no SVG renderer).
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: render_icons SVG OUTDIR\n");
    return 2;
  }
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read();
    const QString out = QStringLiteral("%1/voltarc-%2.png").arg(QString::fromLocal8Bit(argv[2])).arg(size);
    if (image.isNull() || !image.save(out)) {
      std::fprintf(stderr, "render_icons: %s: %s\n", qPrintable(out), qPrintable(reader.errorString()));
      return 1;
    }
  }
  return 0;
}
