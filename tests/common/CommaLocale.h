#pragma once
// Comma-decimal locales for one test: the default QLocale (what the program's
// decimal patterns follow on purpose) and the C library's number category
// (which must never leak into the program's texts). Both are restored after.

#include <QLocale>
#include <QString>
#include <clocale>
#include <string>

namespace pelnora::test {

// QLocale::setDefault to the given locale while it lives.
class LocaleGuard {
  public:
    explicit LocaleGuard(const QLocale &l) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(previous); }
    LocaleGuard(const LocaleGuard &) = delete;
    LocaleGuard &operator=(const LocaleGuard &) = delete;

  private:
    const QLocale previous;
};

// The default QLocale German (decimal comma, dot grouping) while it lives.
class GermanDefaultLocale : public LocaleGuard {
  public:
    GermanDefaultLocale() : LocaleGuard(QLocale(QLocale::German, QLocale::Germany)) {}
};

// LC_NUMERIC of a comma-decimal locale while it lives, if the system has
// one (ok() says so; scripts/setup.sh installs de_DE.UTF-8).
class CommaNumericCLocale {
  public:
    CommaNumericCLocale()
    {
        if (const char *now = std::setlocale(LC_NUMERIC, nullptr))
            previous = now;
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"})
            if (std::setlocale(LC_NUMERIC, name)) {
                on = std::localeconv()->decimal_point[0] == ',';
                if (on)
                    break;
            }
        if (!on)
            std::setlocale(LC_NUMERIC, previous.c_str());
    }
    ~CommaNumericCLocale() { std::setlocale(LC_NUMERIC, previous.c_str()); }
    CommaNumericCLocale(const CommaNumericCLocale &) = delete;
    CommaNumericCLocale &operator=(const CommaNumericCLocale &) = delete;
    bool ok() const { return on; }

  private:
    std::string previous = "C";
    bool on = false;
};

} // namespace pelnora::test
