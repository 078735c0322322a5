#pragma once
// pI, net charge and molecular weight of amino-acid sequences from one
// class-wide, editable table of per-letter masses, pK values and charge types.
// The worker that recalculates every loaded protein after the table has
// changed is IEPMWRecalculator.

#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace pelnora {

class IEPMWCalculator {
  public:
    IEPMWCalculator() = delete;

    // Charge types of the table.
    static constexpr float TYPE_NONE = 0.0f;
    static constexpr float TYPE_ACID = 1.0f;
    static constexpr float TYPE_ALKALINE = 2.0f;
    static constexpr double WATER = 18.0153;

    using Row = std::array<float, 3>; // mass, pK, type
    using Table = std::vector<Row>;   // the 20-row exchange form
    using TextTable = std::vector<std::array<QString, 3>>;
    using Letters = std::array<Row, 26>; // a to z

    static float calcPi(const QString &sequence);
    static float calcCharge(const QString &sequence, float pH);
    static float charge(const std::array<int, 26> &letterCounts, float pH);
    static float calcMass(const QString &sequence);
    // calcPi and calcMass of one sequence, under one state of the table,
    // with the version of that table.
    struct PiMass {
        float pi, mass;
        std::uint64_t table;
    };
    static PiMass calcPiMass(const QString &sequence);
    // The table as it is now, with its version, taken at once; many
    // sequences computed under it all see the same table.
    struct TableState {
        Letters rows{};
        std::uint64_t version = 0;
    };
    static TableState currentTable();
    // calcPi and calcMass under that state of the table.
    static PiMass calcPiMass(const TableState &table, const QString &sequence);
    // calcPi and calcMass of the letters of each text under that state of the
    // table, into out (one entry per text). The texts are bytes: A-Z and a-z
    // count, every other byte is skipped (the letters setAAsequenceFromUtf8
    // keeps). Several texts are worked on at once.
    static void calcPiMass(const TableState &table, std::span<const std::string_view> texts,
                           PiMass *out);
    // The same for sequences of any letters (as calcPiMass(table, sequence)
    // counts them), several at once.
    static void calcPiMass(const TableState &table, std::span<const QString> sequences,
                           PiMass *out);
    // The version of the table: above 0, raised by every change.
    static std::uint64_t tableVersion();
    // The 20 standard rows (A C D E F G H I K L M N P Q R S T V W Y).
    static Table getpKsMW();
    // Replaces the table from the exchange form; ignored unless 20 rows.
    static void setpKsMW(const Table &table);
    // Replaces the table from editor cells (mass, pK, type "0"/"1"/"2").
    // Every cell is checked first: on any bad cell nothing changes and the
    // call returns false. Also false for a row count other than 20.
    static bool setpKsMW(const TextTable &table);
    // The full 26-row table (a to z), for display and tests.
    static Row row(char letter);
    // Restores the built-in defaults (tests, and a fresh project).
    static void resetTable();
};

} // namespace pelnora
