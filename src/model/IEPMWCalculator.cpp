#include "model/IEPMWCalculator.h"

#include "base/GuiThread.h"
#include "base/JavaNum.h"
#include "base/ProgressMonitor.h"
#include "model/CombiList.h"
#include "model/Masters.h"
#include "model/ProteinGroupElement.h"

#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>
#include <cmath>
#include <cstdio>

namespace pelnora {

namespace {

using Letters = std::array<IEPMWCalculator::Row, 26>;

constexpr Letters kDefaults = {{
    {89.0834f, 0.0f, 0.0f},      // a
    {0.0f, 0.0f, 0.0f},          // b
    {121.14089f, 8.5f, 1.0f},    // c
    {133.08266f, 3.65f, 1.0f},   // d
    {147.10939f, 4.25f, 1.0f},   // e
    {165.17992f, 0.0f, 0.0f},    // f
    {75.05667f, 0.0f, 0.0f},     // g
    {155.14511f, 6.0f, 2.0f},    // h
    {131.16359f, 0.0f, 0.0f},    // i
    {0.0f, 0.0f, 0.0f},          // j
    {146.1783f, 10.53f, 2.0f},   // k
    {131.16359f, 0.0f, 0.0f},    // l
    {149.19435f, 0.0f, 0.0f},    // m
    {132.10312f, 0.0f, 0.0f},    // n
    {0.0f, 0.0f, 0.0f},          // o
    {115.120895f, 0.0f, 0.0f},   // p
    {146.12985f, 0.0f, 0.0f},    // q
    {174.19174f, 12.48f, 2.0f},  // r
    {105.077644f, 13.6f, 1.0f},  // s
    {119.10438f, 13.6f, 1.0f},   // t
    {0.0f, 0.0f, 0.0f},          // u
    {117.136856f, 0.0f, 0.0f},   // v
    {204.21616f, 0.0f, 0.0f},    // w
    {0.0f, 0.0f, 0.0f},          // x
    {181.17418f, 10.07f, 1.0f},  // y
    {0.0f, 0.0f, 0.0f},          // z
}};

// Letters left out of the 20-row exchange form.
bool isNonStandard(int i)
{
    const char c = static_cast<char>('a' + i);
    return c == 'b' || c == 'j' || c == 'o' || c == 'u' || c == 'x' || c == 'z';
}

struct Table {
    QReadWriteLock lock;
    Letters rows = kDefaults;
};

Table &table()
{
    static Table t;
    return t;
}

Letters snapshot()
{
    QReadLocker l(&table().lock);
    return table().rows;
}

std::array<int, 26> countLetters(const QString &sequence)
{
    std::array<int, 26> counts{};
    for (QChar ch : sequence) {
        char16_t u = ch.unicode();
        if (u >= 'A' && u <= 'Z')
            u = static_cast<char16_t>(u + ('a' - 'A'));
        if (u >= 'a' && u <= 'z')
            ++counts[u - 'a'];
    }
    return counts;
}

float chargeWith(const Letters &rows, const std::array<int, 26> &count, float pH)
{
    const float n = static_cast<float>(std::pow(10.0, 8.0 - pH));
    const float c = static_cast<float>(std::pow(10.0, static_cast<double>(pH) - 3.1));
    float q = n / (n + 1.0f) - c / (c + 1.0f);
    for (int i = 0; i < 26; ++i) {
        const float pK = rows[i][1];
        const float type = rows[i][2];
        if (pK == 0.0f || count[i] == 0)
            continue;
        if (type == 1.0f) {
            const float x = static_cast<float>(std::pow(10.0, static_cast<double>(pH - pK)));
            q = q - count[i] * x / (x + 1.0f);
        } else if (type == 2.0f) {
            const float x = static_cast<float>(std::pow(10.0, static_cast<double>(pK - pH)));
            q = q + count[i] * x / (x + 1.0f);
        }
    }
    return q;
}

float piWith(const Letters &rows, const std::array<int, 26> &counts)
{
    float pH = 7.0f, step = 13.0f, q = 10.0f;
    int i = 0;
    while (std::fabs(q) > 0.0001f) {
        q = chargeWith(rows, counts, pH);
        if (q < 0) {
            step = step / 2;
            pH = pH - step;
        } else if (q > 0) {
            step = step / 2;
            pH = pH + step;
        }
        if (i > 1000) {
            std::fprintf(stderr, "1000 iterations exceeded!\n tcharge=%s\n",
                         qUtf8Printable(javanum::floatToString(q)));
            break;
        }
        ++i;
    }
    return pH;
}

float massWith(const Letters &rows, const QString &sequence)
{
    float sum = 0.0f;
    for (QChar ch : sequence) {
        char16_t u = ch.unicode();
        if (u >= 'A' && u <= 'Z')
            u = static_cast<char16_t>(u + ('a' - 'A'));
        if (u < 'a' || u > 'z')
            continue;
        const float m = rows[u - 'a'][0];
        if (m != 0.0f)
            sum = static_cast<float>(sum + (static_cast<double>(m) - IEPMWCalculator::WATER));
    }
    return sum + static_cast<float>(IEPMWCalculator::WATER);
}

} // namespace

float IEPMWCalculator::calcPi(const QString &sequence)
{
    return piWith(snapshot(), countLetters(sequence));
}

float IEPMWCalculator::calcCharge(const QString &sequence, float pH)
{
    return chargeWith(snapshot(), countLetters(sequence), pH);
}

float IEPMWCalculator::charge(const std::array<int, 26> &letterCounts, float pH)
{
    return chargeWith(snapshot(), letterCounts, pH);
}

float IEPMWCalculator::calcMass(const QString &sequence) { return massWith(snapshot(), sequence); }

IEPMWCalculator::Table IEPMWCalculator::getpKsMW()
{
    const Letters rows = snapshot();
    Table out;
    out.reserve(20);
    for (int i = 0; i < 26; ++i)
        if (!isNonStandard(i))
            out.push_back(rows[i]);
    return out;
}

void IEPMWCalculator::setpKsMW(const Table &t)
{
    if (t.size() != 20)
        return;
    QWriteLocker l(&table().lock);
    auto &rows = table().rows;
    std::size_t next = 0;
    for (int i = 0; i < 26; ++i) {
        if (isNonStandard(i)) {
            rows[i][0] = 0.0f;
            rows[i][1] = 0.0f;
        } else {
            rows[i] = t[next++];
        }
    }
}

bool IEPMWCalculator::setpKsMW(const TextTable &cells)
{
    if (cells.size() != 20)
        return false;
    Table parsed;
    parsed.reserve(20);
    for (const auto &cell : cells) {
        float mass = 0, pK = 0;
        int type = 0;
        if (!javanum::parseFloat(cell[0], &mass) || !std::isfinite(mass))
            return false;
        if (!javanum::parseFloat(cell[1], &pK) || !std::isfinite(pK))
            return false;
        if (!javanum::parseInt(cell[2].trimmed(), &type) || type < 0 || type > 2)
            return false;
        parsed.push_back({mass, pK, static_cast<float>(type)});
    }
    setpKsMW(parsed);
    return true;
}

IEPMWCalculator::Row IEPMWCalculator::row(char letter)
{
    const int i = letter >= 'A' && letter <= 'Z' ? letter - 'A' : letter - 'a';
    if (i < 0 || i >= 26)
        return {0.0f, 0.0f, 0.0f};
    return snapshot()[i];
}

void IEPMWCalculator::resetTable()
{
    QWriteLocker l(&table().lock);
    table().rows = kDefaults;
}

IEPMWCalculator::IEPMWCalculator(simpleMaster *master, QObject *parent)
    : QThread(parent), master_(master)
{
}

IEPMWCalculator::IEPMWCalculator(simpleMaster *master, ProgressMonitor *monitor, QObject *parent)
    : QThread(parent), master_(master), monitor_(monitor)
{
}

void IEPMWCalculator::run()
{
    // The shared list is read and changed on the GUI thread only; the new
    // values are computed here in between.
    std::vector<ProteinPtr> proteins = callOnGuiThread([this] {
        std::vector<ProteinPtr> v;
        if (auto *list = master_->getAllProteins()) {
            v.reserve(list->size());
            for (int i = 0; i < list->size(); ++i)
                v.push_back(list->get(i));
        }
        return v;
    });
    if (monitor_)
        monitor_->setMaximum(static_cast<int>(proteins.size()) - 1);

    struct Values {
        float iep, mass, ciep, cmass;
        bool cleaved;
    };
    const Letters rows = snapshot();
    std::vector<Values> values;
    values.reserve(proteins.size());
    for (std::size_t i = 0; i < proteins.size(); ++i) {
        const Protein &p = *proteins[i];
        const QString seq = p.getAAsequence();
        Values v{piWith(rows, countLetters(seq)), massWith(rows, seq), 0, 0, false};
        const int cut = p.getCleavagePosition();
        if (!seq.isEmpty() && cut > 0 && cut <= seq.size()) {
            const QString mature = seq.mid(cut);
            v.ciep = piWith(rows, countLetters(mature));
            v.cmass = massWith(rows, mature);
            v.cleaved = true;
        }
        values.push_back(v);
        if (monitor_)
            monitor_->setProgress(static_cast<int>(i));
        if (pbar_)
            onGuiThread([this] { pbar_->setValue(pbar_->value() + 1); });
    }

    onGuiThread([&] {
        for (std::size_t i = 0; i < proteins.size(); ++i) {
            Protein &p = *proteins[i];
            p.setIEP(values[i].iep);
            p.setMass(values[i].mass);
            if (values[i].cleaved) {
                p.setCleavedIEP(values[i].ciep);
                p.setCleavedMW(values[i].cmass);
            }
        }
        master_->gelRepaint();
    });
}

} // namespace pelnora
