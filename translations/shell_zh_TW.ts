<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="zh_CN">
<context>
    <name>AboutDialog</name>
    <message>
        <source>关于 VOLTARC</source>
        <translation>關於 VOLTARC</translation>
    </message>
    <message>
        <source>VOLTARC USB仪表上位机</source>
        <translation>VOLTARC USB儀表上位機</translation>
    </message>
</context>
<context>
    <name>DashboardWidget</name>
    <message>
        <source>仪表核温:</source>
        <translation>儀表核溫:</translation>
    </message>
    <message>
        <source>协议预测:</source>
        <translation>協議預測:</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>未找到仪表: 请插上仪表, 插上后会自动连接; 没有仪表时可用 voltarc --simulate 启动模拟仪表</source>
        <translation>未找到儀表: 請插上儀表, 插上後會自動連接; 沒有儀表時可用 voltarc --simulate 啟動模擬儀表</translation>
    </message>
    <message>
        <source>选择仪表(&amp;M)...</source>
        <translation>選擇儀表(&amp;M)...</translation>
    </message>
    <message>
        <source>关于 VOLTARC(&amp;A)...</source>
        <translation>關於 VOLTARC(&amp;A)...</translation>
    </message>
    <message>
        <source>软件设置</source>
        <translation>App設定</translation>
    </message>
    <message>
        <source>仪表设置</source>
        <translation>儀表設定</translation>
    </message>
    <message>
        <source>仪表校准</source>
        <translation>儀表校準</translation>
    </message>
    <message>
        <source>固件升级</source>
        <translation>韌體升級</translation>
    </message>
    <message>
        <source>PD</source>
        <translation>PD</translation>
    </message>
    <message>
        <source>曲线图</source>
        <translation>曲線圖</translation>
    </message>
    <message>
        <source>设备连接状态:</source>
        <translation>設備連接狀態:</translation>
    </message>
    <message>
        <source>博客 blog</source>
        <translation>部落格 blog</translation>
    </message>
    <message>
        <source>点击下载最新固件及应用软件</source>
        <translation>點擊下載最新韌體及應用軟體</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>已連接</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>未連接</translation>
    </message>
    <message>
        <source>控制板</source>
        <translation>控制板</translation>
    </message>
    <message>
        <source>测试工具</source>
        <translation>測試工具</translation>
    </message>
    <message>
        <source>状态:</source>
        <translation>狀態:</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>提示</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>错误提示</source>
        <translation>錯誤提示</translation>
    </message>
</context>
<context>
    <name>CoreText</name>
    <message>
        <source>zh_CN</source>
        <extracomment>The language of this translation: zh_CN, zh_TW or en. Selects the texts that the core builds.</extracomment>
        <translation>zh_TW</translation>
    </message>
</context>
<context>
    <name>MeterChooser</name>
    <message>
        <source>选择仪表</source>
        <translation>選擇儀表</translation>
    </message>
    <message>
        <source>连接了多台仪表, 请选择要使用的一台:</source>
        <translation>連接了多台儀表, 請選擇要使用的一台:</translation>
    </message>
    <message>
        <source>升级模式</source>
        <translation>升級模式</translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>设置无法保存到 %1: %2</source>
        <translation>設定無法儲存到 %1: %2</translation>
    </message>
</context>
<context>
    <name>MeterLink</name>
    <message>
        <source>无法打开 %1 上的仪表: 没有权限, 虽然已安装 %2; 请重新插拔仪表 (或运行 &apos;sudo udevadm trigger&apos;)</source>
        <translation>無法打開 %1 上的儀表: 沒有權限, 雖然已安裝 %2; 請重新插拔儀表 (或執行 &apos;sudo udevadm trigger&apos;)</translation>
    </message>
    <message>
        <source>无法打开 %1 上的仪表: 没有权限; 请安装 packaging/99-voltarc.rules (见 README)</source>
        <translation>無法打開 %1 上的儀表: 沒有權限; 請安裝 packaging/99-voltarc.rules (見 README)</translation>
    </message>
</context>
</TS>
