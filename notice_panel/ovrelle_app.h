#pragma once

#include "classlib/application.h"

// The library's application object: one static instance, started when the
// library is loaded and stopped when it is unloaded.
class COvrelleApp : public classlib::Application {
 protected:
  bool InitInstance() override;
};
