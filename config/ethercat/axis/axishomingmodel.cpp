/*
 * Edits the homing settings of an axis and narrows the homing methods to those that fit its
 * signals. Init turns the signal bytes of the record into list rows in m_index, and FillMethods
 * derives the permitted methods from them. SetSignal goes the other way, from rows to bytes, and
 * then refills the methods, so it needs an earlier Init. Speeds, time-out and input words are
 * stored independently of that filter.
 */
#include "config/ethercat/axis/axishomingmodel.h"
#include "config/ethercat/axis/axisnumbers.h"
#include "config/ethercat/document/ethercatdocmodel.h"
#include "platform/core/strings.h"
#include <QFileInfo>
#include <algorithm>
#include <initializer_list>

namespace axishome {

// Byte 1 is row 1, byte 0 is row 2, and any other value is row 0, unassigned. ByteOfIndex writes
// row 0 as 0xFF, so an unknown byte 5 would come back as 0xFF.
int IndexOfByte(std::uint8_t b) { return b == 1 ? 1 : b == 0 ? 2 : 0; }
std::uint8_t ByteOfIndex(int index) { return index == 1 ? 1 : index == 2 ? 0 : 0xFF; }

// Starts from methods 1 to 35 and strikes out what contradicts a setting; row 0 strikes out
// nothing. Example: Z used (1) leaves 1-14, 33 and 34; origin not used (2) then takes 3-14 away,
// so 1, 2, 33 and 34 remain.
std::vector<int> Methods(const std::array<int, kSignals>& idx)
{
    std::array<bool, 36> off{};
    auto remove = [&off](std::initializer_list<int> list) {
        for (int m : list)
            off[size_t(m)] = true;
    };
    // These numbers are reserved in CiA 402, so no setting brings them in.
    remove({15, 16, 31, 32});
    if (idx[sgZ] == 1)
        remove({17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 35});
    if (idx[sgZ] == 2)
        remove({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 33, 34});
    // The input direction counts only while the origin signal is used, hence the nested tests.
    if (idx[sgOrigin] == 1) {
        remove({1, 2, 17, 18, 33, 34, 35});
        if (idx[sgOriginInputDir] == 2)
            remove({3, 6, 7, 9, 12, 14, 19, 22, 23, 25, 28, 30});
        if (idx[sgOriginInputDir] == 1)
            remove({4, 5, 8, 10, 11, 13, 20, 21, 24, 26, 27, 29});
    }
    if (idx[sgOrigin] == 2)
        remove({3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30});
    if (idx[sgPosLimit] == 2)
        remove({2, 7, 8, 9, 10, 18, 23, 24, 25, 26});
    if (idx[sgNegLimit] == 2)
        remove({1, 11, 12, 13, 14, 17, 27, 28, 29, 30});
    if (idx[sgHomeDir] == 2)
        remove({1, 5, 6, 11, 12, 13, 14, 17, 21, 22, 27, 28, 29, 30, 33});
    if (idx[sgHomeDir] == 1)
        remove({2, 3, 4, 7, 8, 9, 10, 18, 19, 20, 23, 24, 25, 26, 34});
    std::vector<int> methods;
    for (int m = 1; m <= 35; ++m)
        if (!off[size_t(m)])
            methods.push_back(m);
    return methods;
}

// The method counts from 0 and the file names from 1: 16 gives Home17.jpg for local pulse,
// otherwise Home17-N.jpg.
QString PictureName(int method, bool localPulse)
{
    return localPulse ? QStringLiteral("Home%1.jpg").arg(method + 1) : QStringLiteral("Home%1-N.jpg").arg(method + 1);
}

QString PicturePath(const QString& configFolder, bool chinese, const QString& name)
{
    const QString folder = configFolder + (chinese ? QStringLiteral("/pic/CN/") : QStringLiteral("/pic/EN/"));
    for (const QString& n : {name, QStringLiteral("Null.jpg")})
        if (QFileInfo(folder + n).isFile())
            return folder + n;
    return QString();
}

}  // namespace axishome

QStringList CAxisReturnModel::SignalTexts()
{
    using dlgtext::T;
    return {g_LoadString(64290), T("使用"), T("不使用")};
}

QStringList CAxisReturnModel::DirectionTexts()
{
    using dlgtext::T;
    return {g_LoadString(64290), T("负向"), T("正向")};
}

QStringList CAxisReturnModel::LogicTexts()
{
    using dlgtext::T;
    return {T("正逻辑"), T("负逻辑")};
}

void CAxisReturnModel::Init()
{
    // The order must match the signal constants that index m_index and the array in SetSignal, or
    // settings would change places.
    const std::uint8_t bytes[] = {m_axis.m_byOriginSignal, m_axis.m_byZSignal, m_axis.m_byPosLimit,
                                  m_axis.m_byNegLimit,     m_axis.m_byHomeDir, m_axis.m_byOriginInputDir};
    for (int s = 0; s < axishome::kSignals; ++s)
        m_index[size_t(s)] = axishome::IndexOfByte(bytes[s]);
    FillMethods();
}

void CAxisReturnModel::FillMethods()
{
    m_methods.clear();
    // The record holds the method less 1: method 17 is stored as 16.
    for (int m : axishome::Methods(m_index))
        m_methods.push_back({g_FormatString(64295, {QString::number(m)}), m - 1});
    m_nMethod = -1;
    for (int i = 0; i < int(m_methods.size()); ++i)
        if (m_methods[size_t(i)].data == m_axis.m_wHomeMethod)
            m_nMethod = i;
    // If the settings rule out the stored method, the first one offered replaces it in the record,
    // so even Init can change the project.
    if (m_nMethod < 0 && !m_methods.empty())
        SelectMethod(0);
}

void CAxisReturnModel::SelectMethod(int index)
{
    if (index < 0 || index >= int(m_methods.size()))
        return;
    m_nMethod = index;
    const std::uint16_t m = std::uint16_t(m_methods[size_t(index)].data);
    if (m != m_axis.m_wHomeMethod) {
        m_axis.m_wHomeMethod = m;
        Modified();
    }
}

void CAxisReturnModel::SetSignal(int s, int index)
{
    // -1 and -2 select the logic of the positive and negative hardware limit; from 0 on, s is an
    // index into m_index.
    if (s == -1) {
        m_axis.m_byHwPosLimitLogic = std::uint8_t(std::clamp(index, 0, 1));
    } else if (s == -2) {
        m_axis.m_byHwNegLimitLogic = std::uint8_t(std::clamp(index, 0, 1));
    } else if (s >= 0 && s < axishome::kSignals) {
        if (s == axishome::sgZ && !ZEnabled())
            return;
        m_index[size_t(s)] = std::clamp(index, 0, 2);
    }
    // An origin input direction without an origin signal means nothing.
    if (m_index[axishome::sgOrigin] != 1)
        m_index[axishome::sgOriginInputDir] = 0;
    std::uint8_t* bytes[] = {&m_axis.m_byOriginSignal, &m_axis.m_byZSignal, &m_axis.m_byPosLimit,
                             &m_axis.m_byNegLimit,     &m_axis.m_byHomeDir, &m_axis.m_byOriginInputDir};
    // All six bytes are written, not just the chosen one, because the input direction may have
    // been cleared along with the origin.
    for (int k = 0; k < axishome::kSignals; ++k)
        *bytes[k] = axishome::ByteOfIndex(m_index[size_t(k)]);
    Modified();
    FillMethods();
}

void CAxisReturnModel::SetOriginLogic(int index)
{
    m_axis.m_byOriginLogic = std::uint8_t(std::clamp(index, 0, 1));
    Modified();
}

QString CAxisReturnModel::HomeSpeedText() const { return axisnum::Fixed2(m_axis.m_fHomeSpeed); }
QString CAxisReturnModel::HomeAccText() const { return axisnum::Fixed2(m_axis.m_fHomeAcc); }
QString CAxisReturnModel::ApproachSpeedText() const { return axisnum::Fixed2(m_axis.m_fHomeApproachSpeed); }

void CAxisReturnModel::SetHomeAcc(const QString& text)
{
    if (axisnum::StoreFloat(text, m_axis.m_fHomeAcc))
        Modified();
}

bool CAxisReturnModel::SetTimeout(const QString& text)
{
    // What the 16-bit field cannot hold is refused rather than wrapped into another time-out.
    const int r = axisnum::StoreInRange(text, 1, 65535, m_axis.m_wHomeTimeout, dlgtext::T("原点返回超时时间："));
    if (r > 0)
        Modified();
    return r >= 0;
}

// The home speed may not fall below the approach speed: with an approach of 10, the text 5 is
// stored as 10. The returned text shows the value stored.
QString CAxisReturnModel::CommitHomeSpeed(const QString& text)
{
    m_axis.m_fHomeSpeed = float(axisnum::Real(text));
    if (m_axis.m_fHomeApproachSpeed > m_axis.m_fHomeSpeed)
        m_axis.m_fHomeSpeed = m_axis.m_fHomeApproachSpeed;
    Modified();
    return HomeSpeedText();
}

// Here the approach speed yields: with a home speed of 20, 50 becomes 20. The floor of 0.01 comes
// last, so it holds even above a lower home speed.
QString CAxisReturnModel::CommitApproachSpeed(const QString& text)
{
    m_axis.m_fHomeApproachSpeed = float(axisnum::Real(text));
    if (m_axis.m_fHomeSpeed < m_axis.m_fHomeApproachSpeed)
        m_axis.m_fHomeApproachSpeed = m_axis.m_fHomeSpeed;
    if (m_axis.m_fHomeApproachSpeed < 0.01f)
        m_axis.m_fHomeApproachSpeed = 0.01f;
    Modified();
    return ApproachSpeedText();
}

// The high half of the word is the element kind, the low half its number. A row other than the two
// limits means the origin.
std::uint32_t CAxisReturnModel::InputWord(int row) const
{
    return row == inPosLimit ? m_axis.m_dwPosLimitInput : row == inNegLimit ? m_axis.m_dwNegLimitInput : m_axis.m_dwOriginInput;
}

std::uint32_t& CAxisReturnModel::InputWord(int row)
{
    return row == inPosLimit ? m_axis.m_dwPosLimitInput : row == inNegLimit ? m_axis.m_dwNegLimitInput : m_axis.m_dwOriginInput;
}

bool CAxisReturnModel::InputEnabled(int row) const
{
    const std::uint8_t b = row == inPosLimit ? m_axis.m_byPosLimit : row == inNegLimit ? m_axis.m_byNegLimit : m_axis.m_byOriginSignal;
    return b == 1;
}

QString CAxisReturnModel::InputLabel(int row)
{
    static const char* const labels[] = {"原点输入选择：", "正限位输入选择：", "负限位输入选择："};
    return dlgtext::T(labels[std::clamp(row, 0, 2)]);
}

QString CAxisReturnModel::InputNoText(int row) const
{
    const std::uint32_t w = InputWord(row);
    // Kind 0 is shown in octal, the others in decimal: number 10 reads 12 or 10.
    return QString::number(w & 0xFFFF, (w >> 16) == 0 ? 8 : 10);
}

void CAxisReturnModel::SetInputKind(int row, int kind)
{
    kind = std::clamp(kind, 0, 2);
    std::uint32_t& w = InputWord(row);
    // The number is fitted to the new kind before both are stored; without a document it stays.
    // Kind 1 with number 5 gives 0x10005.
    const unsigned no = m_doc ? m_doc->ClampElemNumber(w & 0xFFFF, kind) : (w & 0xFFFF);
    w = (std::uint32_t(kind) << 16) + (no & 0xFFFF);
    Modified();
}

// Empty text is accepted and changes nothing. Other text reaches the word only after the check for
// its kind, and without a document it is refused.
bool CAxisReturnModel::SetInputNo(int row, const QString& text)
{
    if (text.isEmpty())
        return true;
    std::uint32_t& w = InputWord(row);
    const int kind = int(w >> 16);
    int value = 0;
    if (!m_doc || !m_doc->CheckElemNumber(text, kind, &value, InputLabel(row)))
        return false;
    w = std::uint32_t(kind) * 0x10000u + (std::uint32_t(value) & 0xFFFF);
    Modified();
    return true;
}

void CAxisReturnModel::SetZInput(int index)
{
    m_axis.m_nZInput = std::clamp(index, 0, 7);
    Modified();
}
