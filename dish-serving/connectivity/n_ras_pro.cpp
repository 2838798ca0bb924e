#include "dish-serving/connectivity/n_ras_pro.h"

#include "dish-serving/connectivity/UnavailableRas.h"
#include "dish-serving/startup/Globals.h"

#include "platform/text/Gbk.h"
#include "platform/winmsg/RegisteredMessages.h"
#include "window-platform/gui/Pointer.h"

#include <array>
#include <cstring>
#include <string.h>

namespace quillet {
namespace {

UnavailableRas& platformRas()
{
    static UnavailableRas ras;
    return ras;
}

// UTF-8 text into a fixed GBK field, cut so that the NUL still fits and no
// double-byte character is split.
template <std::size_t N> void putField(char (&field)[N], std::string_view utf8)
{
    std::string gbk = platform::text::utf8ToGbk(utf8);
    std::size_t length = platform::text::characterBoundary(gbk, N - 1);
    std::memcpy(field, gbk.data(), length);
    field[length] = '\0';
    ::explicit_bzero(gbk.data(), gbk.size());
}

constexpr std::array<const char*, 18> kStateTexts = {
    "正在打开端口...",
    "端口已经打开!",
    "正在连接...",
    "设备已经连接!",
    "所有设备已经连接!",
    "正在验证用户名和密码...",
    "正在提交身份验证...",
    "重新尝试身份验证...",
    "验证回拨...",
    "验证口令修改...",
    "正在准备身份验证...",
    "验证连接速率...",
    "Ack验证...",
    "重新验证...",
    "用户名和密码验证成功，请等待...",
    "准备回拨...",
    "等待调制解调器复位...",
    "等待回拨...",
};

constexpr int kFirstErrorCode = 600;
constexpr int kLastErrorCode = 721;
// The texts of 600..721; 623 is composed from the entry name at call time.
constexpr std::array<const char*, kLastErrorCode - kFirstErrorCode + 1> kErrorTexts = {
    "计算机配置错误：端口状态未知，",
    "计算机配置错误：无效的端口",
    "端口已经打开, 请重新启动计算机",
    "缓冲太小",
    "计算机配置错误：连接参数错误",
    "计算机配置错误：无法设置端口",
    "尚未连接",
    "无效的事件",
    "设备不存在",
    "设备类型不存在",
    "缓冲无效",
    "拨号路线无效，无法连接",
    "拨号路线没有指定，无法连接",
    "指定的压缩方式无效",
    "缓冲溢出",
    "计算机配置错误：没有找到端口",
    "无法异步传输",
    "连接正在断开",
    "端口尚未打开",
    "连接已经断开",
    "计算机配置错误：没有连接目标",
    "计算机配置错误：电话号码无效",
    "计算机配置错误：电话号码本无效",
    nullptr, // 623
    "计算机配置错误：电话号码本无效",
    "计算机配置错误：电话号码无效",
    "无法加载字符信息",
    "没有找到关键字",
    "连接已经断开，请重新连接",
    "远程连接已经中断，请重新连接",
    "请检查是否已经连接了调制解调器，必要时可以关掉调制解调器的电源，然后再打开它",
    "电话被人工挂断",
    "指定连接参数的大小无效",
    "计算机配置错误：端口无效",
    "计算机配置错误：客户端无效",
    "未知错误",
    "计算机配置错误：错误的连接设备",
    "字符错误",
    "连接超时，已经断开，请重新连接",
    "无法获取信息",
    "Netbios 错误",
    "所连接的远程服务器资源不足，请与系统管理员联系",
    "名字已经被使用",
    "服务器网络错误，请与系统管理员联系",
    "没有指定消息别名",
    "内部错误，请重新启动计算机",
    "登录超时，请重新连接",
    "帐号无效，请与系统管理员联系",
    "口令已经过期，请与系统管理员联系",
    "你没有拨入连接的权限，请与系统管理员联系",
    "服务器没有响应，请与系统管理员联系",
    "计算机配置错误：设备错误",
    "无法识别的响应消息",
    "系统错误。没有找到宏指令",
    "系统错误。宏指令没有定义",
    "系统错误。没有找到消息的宏指令",
    "系统错误。没有找到消息的宏指令",
    "计算机配置错误：无法打开文件",
    "计算机配置错误：设备名太长",
    "计算机配置错误：设备名没有找到",
    "没有响应，请与系统管理员联系",
    "指令没有找到",
    "错误的关键字",
    "计算机配置错误：未知的设备",
    "计算机配置错误：内存分配错误",
    "计算机配置错误：端口没有配置",
    "设备尚未准备好。请检查是否已经连接了调制解调器，必要时可以关掉调制解调器的电源，然后再打开它",
    "计算机配置错误：读初始化文件错误",
    "服务器没有启动，没有应答。请通知系统管理员",
    "计算机配置错误：初始化文件格式错误",
    "计算机配置错误：错误的节名",
    "计算机配置错误：获取设备类型时出错",
    "计算机配置错误：获取设备名时出错",
    "计算机配置错误：获取使用描述时出错",
    "计算机配置错误：获取最大连接速率时出错",
    "计算机配置错误：获取最大传送速率时出错",
    "电话线路正忙或者服务器没有响应，请稍后再拨",
    "语音应答出错，请稍后再拨",
    "上级服务器没有应答，可能是服务器没有启动，或modem没有打开。请通知上级系统管理员",
    "计算机配置错误：没有传送信号",
    "没有拨号音，请检查电话线是否正确接好",
    "计算机配置错误：错误的指令",
    "计算机配置错误：写节名时出错",
    "计算机配置错误：写设备类型时出错",
    "计算机配置错误：写设备名时出错",
    "计算机配置错误：写最大连接速率时出错",
    "计算机配置错误：写最大传输速率时出错",
    "计算机配置错误：写使用描述时出错",
    "计算机配置错误：写缺省挂断指令时出错",
    "计算机配置错误：获取缺省挂断指令时出错",
    "计算机配置错误：初始化文件为空",
    "口令验证失败，请再试一次或与系统管理员联系",
    "计算机配置错误：端口或设备错误",
    "计算机配置错误：非法的二进制宏指令",
    "计算机配置错误：设备控制块没有找到",
    "计算机配置错误：状态控制尚未启动",
    "计算机配置错误：状态控制已经启动",
    "计算机配置错误：响应进入死循环",
    "计算机配置错误：未知的响应关键字",
    "计算机配置错误：缓冲已满",
    "计算机配置错误：指令太长",
    "计算机配置错误：指定的速率不支持",
    "计算机配置错误：无法识别响应信号",
    "计算机配置错误：交互模式错误",
    "计算机配置错误：错误的回拨号码",
    "无效的验证状态",
    "速率初始化出错，请重新启动计算机",
    "无效的窗口句柄，请重新启动计算机",
    "没有口令，请与系统管理员联系",
    "没有用户名，请与系统管理员联系",
    "计算机配置错误：无法启动状态控制",
    "计算机配置错误：获取通讯状态出错",
    "计算机配置错误：设置通讯状态出错",
    "计算机配置错误：错误的通讯函数",
    "配置出错",
    "计算机配置错误：X.25检测出错",
    "计算机配置错误：行数过多",
    "计算机配置错误：溢出错误",
    "帐号已经过期，请与系统管理员联系",
    "更改口令时出错，请与系统管理员联系",
    "没有活动的ISDN线路",
    "没有可用的ISDN线路",
};

std::string entryMissingText()
{
    return "你需要在拨号网络中建立一个必须叫【" + gs_connection_name + "】的拨号连接！\n\n"
        + "< 注意！！对方计算机的名称一定要叫【" + gs_connection_name + "】！！ >\n\n" + "现在就创建这个拨号连接吗？";
}

} // namespace

n_ras_pro::n_ras_pro()
    : m_ras(platformRas())
{
}

n_ras_pro::n_ras_pro(RasApi& ras)
    : m_ras(ras)
{
}

std::int16_t n_ras_pro::of_dial(std::string_view as_entry, std::string_view as_user, std::string_view as_pass,
    platform::winmsg::WindowHandle ai_hwnd)
{
    gb_has_connected = false;
    os_rasdialparms record;
    record.dwsize = sizeof(os_rasdialparms);
    putField(record.szentryname, gs_connection_name);
    putField(record.szphonenumber, as_entry);
    record.szcallbacknumber[0] = '\0';
    putField(record.szusername, as_user);
    putField(record.szpassword, as_pass);
    putField(record.szdomain, "*");
    il_rascon = 0;
    std::uint32_t result = m_ras.dial(record, kNotifierIsWindow, ai_hwnd, il_rascon);
    // The password lives no longer than the call.
    ::explicit_bzero(record.szpassword, sizeof record.szpassword);
    return static_cast<std::int16_t>(result);
}

std::uint16_t n_ras_pro::of_getmessagenr()
{
    std::uint32_t number = RegisterWindowMessageA(kRasDialEventName);
    if (number == 0 || number > 0xFFFF)
        return kRasDialEventFallback;
    return static_cast<std::uint16_t>(number);
}

std::int16_t n_ras_pro::of_getstatus()
{
    os_rasstatus status;
    status.usize = sizeof(os_rasstatus);
    m_ras.getConnectStatus(il_rascon, status);
    if (status.uerror != 0)
        return static_cast<std::int16_t>(status.uerror);
    return static_cast<std::int16_t>(status.rasconnstatus);
}

std::string n_ras_pro::of_statustext(std::int16_t ai_status)
{
    if (ai_status >= 0 && static_cast<std::size_t>(ai_status) < kStateTexts.size())
        return kStateTexts[static_cast<std::size_t>(ai_status)];
    if (ai_status == static_cast<std::int16_t>(kRasConnected))
        return "已经连接上了！";
    return "......";
}

std::optional<std::string> n_ras_pro::of_errortext(std::int16_t ai_errornumber)
{
    if (ai_errornumber > kLastErrorCode)
        return std::nullopt;
    std::string text = "\n错误代码: " + std::to_string(ai_errornumber) + "。\n\n";
    if (ai_errornumber == 623)
        text += entryMissingText();
    else if (ai_errornumber >= kFirstErrorCode)
        text += kErrorTexts[static_cast<std::size_t>(ai_errornumber - kFirstErrorCode)];
    return text;
}

void n_ras_pro::of_hangup()
{
    wp::setPointer(wp::Pointer::HourGlass);
    gb_has_connected = true;
    m_ras.hangUp(il_rascon);
    wp::setPointer(wp::Pointer::Arrow);
}

} // namespace quillet
