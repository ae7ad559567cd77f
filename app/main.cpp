#include "ui/app/meter_desk_app.h"

int main(int argc, char** argv) {
  voltarc::ui::CMeterDeskApp app(argc, argv);
  return app.Run();
}
