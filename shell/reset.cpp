#include "shell/reset.h"

#include "shell/banner.h"
#include "shell/hooks.h"
#include "shell/settings.h"
#include "shell/shell_state.h"
#include "shell/variant.h"

namespace kestro::shell {

void reset_shell() {
  reset_shell_state();
  set_variant(kestro_variant);
  reset_settings();  // after the variant, whose label style it takes
  reset_banner();
  reset_shell_hooks();
}

}  // namespace kestro::shell
