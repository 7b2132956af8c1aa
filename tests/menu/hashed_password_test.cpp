/*
 * Checks that a choice locked by password lines runs for the phrase whose hash a line holds, using
 * hashes made on the spot by the system's crypt library. The fixture builds a one-choice menu
 * around the given lines, types an answer and calls menu::run_choice; an answer counts as accepted
 * when the batch text comes out. The last test leaves the runner aside and asks
 * menu::is_password_hash directly which texts have the form of a hash.
 */
#include <crypt.h>

#include <string>

#include "platform/memory/memory_machine.h"
#include "menu/password.h"
#include "runner_fixture.h"

namespace kestro::testing {
namespace {

namespace keys = platform::keys;

// A crypt string of the system's own library, made afresh for the test.
std::string system_hash(const char* prefix, unsigned long cost, const std::string& phrase) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // With no random bytes passed in, the library draws the salt itself, so the hash differs from
  // run to run and cannot be compared with a fixed text. Cost 0 asks for the default of the
  // prefix.
  if (crypt_gensalt_rn(prefix, cost, nullptr, 0, setting, sizeof setting) == nullptr) return "";
  crypt_data data{};
  const char* hash = crypt_rn(phrase.c_str(), setting, &data, sizeof data);
  // The result points into the local data, so it has to be copied into the returned string here.
  return hash == nullptr ? "" : hash;
}

class HashedPasswords : public RunnerTest {
 protected:
  // Runs the choice behind the password lines with the answer typed: true when it ran.
  bool opens(const std::string& password_lines, const std::string& typed) {
    // Globals and machine are renewed on each call, so one test can try several answers in a row.
    reset_globals();
    use_machine(false);
    load("~M\n:A\n" + password_lines + "\\echo run\n!\n");
    m().keys(typed).key(keys::kEnter);
    const uint8_t result = menu::run_choice(0, 0);
    return result == 0 && kt_bat() == "echo run\n";
  }
};

TEST_F(HashedPasswords, OpenOnlyToTheAnswerThatHashesToThem) {
  const std::string yescrypt = system_hash("$y$", 0, "secret");
  const std::string bcrypt = system_hash("$2b$", 4, "secret");
  // As htpasswd -B and PHP write bcrypt.
  const std::string bcrypt_y = system_hash("$2y$", 4, "secret");
  // A failed system_hash gives an empty string, which stops the test here instead of becoming a
  // bare % line below.
  ASSERT_EQ(yescrypt.substr(0, 3), "$y$");
  ASSERT_EQ(bcrypt.substr(0, 4), "$2b$");
  ASSERT_EQ(bcrypt_y.substr(0, 4), "$2y$");
  for (const std::string& hash : {yescrypt, bcrypt, bcrypt_y}) {
    const std::string line = "%" + hash + "\n";
    EXPECT_TRUE(opens(line, "secret")) << hash;
    EXPECT_FALSE(opens(line, "Secret")) << hash;
    EXPECT_FALSE(opens(line, "secret ")) << hash;
    EXPECT_FALSE(opens(line, "")) << hash;
    EXPECT_FALSE(opens(line, hash)) << "the hash text itself, " << hash;
  }
}

TEST_F(HashedPasswords, StandBesideClearPasswords) {
  const std::string lines = "%" + system_hash("$y$", 0, "secret") + "\n%plain\n";
  // Two password lines are alternatives: either answer opens the choice, whichever line it fits.
  EXPECT_TRUE(opens(lines, "secret"));
  EXPECT_TRUE(opens(lines, "plain"));
  EXPECT_FALSE(opens(lines, "other"));
}

// The field holds code page 437; a hash is made of the UTF-8 a terminal sends.
TEST_F(HashedPasswords, AnAccentedAnswerHashesAsUtf8) {
  const std::string line = "%" + system_hash("$y$", 0, "caf\xc3\xa9") + "\n";
  // Byte 82 is the accented e of code page 437, C3 A9 the same letter in UTF-8; hashing the typed
  // byte unconverted would not match.
  EXPECT_TRUE(opens(line, "caf\x82"));
  EXPECT_FALSE(opens(line, "cafe"));
}

TEST_F(HashedPasswords, TextThatIsNoHashKeepsItsExactMatch) {
  // The last text has the full length of a bcrypt string but a cost of 99, so length alone must
  // not make it a hash.
  for (const std::string text : {"$y$j9T$cut$short", "$2b$04$tooshort", "$1$abc$def",
                                 "$2b$99$cpvu0TD2MDAEuK/ofsnzaeAZ58DJbYqvqMZWl284CDuWmmf9wAE9u"}) {
    EXPECT_TRUE(opens("%" + text + "\n", text)) << text;
    EXPECT_FALSE(opens("%" + text + "\n", "x" + text)) << text;
  }
}

// The false cases mostly differ from a true one in a single detail: the final yescrypt part has 42
// characters instead of 43, or the bcrypt cost is 03 instead of 04.
TEST(PasswordHashForms, AreTheCryptStringsOfYescryptAndBcrypt) {
  const struct {
    const char* text;
    bool hash;
  } cases[] = {
      {"$y$j9T$dm4qnBtLitZNdZU7ufJuQ/$tdVjmNT0zuNo2CT/CMQgBOfXVzIJ.pkO5zpz4nQ5JE4", true},
      {"$y$j9T$$tdVjmNT0zuNo2CT/CMQgBOfXVzIJ.pkO5zpz4nQ5JE4", true},  // an empty salt
      {"$y$j9T$dm4qnBtLitZNdZU7ufJuQ/$tdVjmNT0zuNo2CT/CMQgBOfXVzIJ.pkO5zpz4nQ5JE", false},
      {"$y$$dm4qnBtLitZNdZU7ufJuQ/$tdVjmNT0zuNo2CT/CMQgBOfXVzIJ.pkO5zpz4nQ5JE4", false},
      {"$y$j9T$dm4q nBtLitZNdZU7ufJuQ$tdVjmNT0zuNo2CT/CMQgBOfXVzIJ.pkO5zpz4nQ5JE4", false},
      {"$2b$04$cpvu0TD2MDAEuK/ofsnzaeAZ58DJbYqvqMZWl284CDuWmmf9wAE9u", true},
      {"$2b$4x$cpvu0TD2MDAEuK/ofsnzaeAZ58DJbYqvqMZWl284CDuWmmf9wAE9u", false},
      {"$2b$03$cpvu0TD2MDAEuK/ofsnzaeAZ58DJbYqvqMZWl284CDuWmmf9wAE9u", false},
      {"$2b$04$cpvu0TD2MDAEuK/ofsnzaeAZ58DJbYqvqMZWl284CDuWmmf9wAE9", false},
      {"$2y$04$cpvu0TD2MDAEuK/ofsnzaeAZ58DJbYqvqMZWl284CDuWmmf9wAE9u", true},
      {"$2a$04$cpvu0TD2MDAEuK/ofsnzaeAZ58DJbYqvqMZWl284CDuWmmf9wAE9u", true},
      {"$2x$04$cpvu0TD2MDAEuK/ofsnzaeAZ58DJbYqvqMZWl284CDuWmmf9wAE9u", false},
      {"$6$salt$hash", false},
      {"secret", false},
  };
  for (const auto& c : cases) EXPECT_EQ(menu::is_password_hash(c.text), c.hash) << c.text;
}

}  // namespace
}  // namespace kestro::testing
