#include "shell/reset.h"

#include "shell/shell_state.h"
#include "shell/variant.h"

namespace kestro::shell {

void reset_shell() {
  shell_state = {};
  // The variant's switches in the layers below.
  set_variant(kestro_variant);
}

}  // namespace kestro::shell
