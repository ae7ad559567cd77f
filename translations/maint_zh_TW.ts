<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="zh_CN">
<context>
    <name>MeterSettingsDialog</name>
    <message>
        <source>仪表参数设置</source>
        <translation>儀表參數設定</translation>
    </message>
    <message>
        <source>开始记录</source>
        <translation>開始記錄</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>停止記錄</translation>
    </message>
    <message>
        <source>删除数据</source>
        <translation>刪除資料</translation>
    </message>
    <message>
        <source>删除全部</source>
        <translation>刪除全部</translation>
    </message>
    <message>
        <source>提示:双击选项可在电脑上绘制曲线</source>
        <translation>提示:雙擊選項可在電腦上繪製曲線</translation>
    </message>
    <message>
        <source>容量记录管理 (Gauge)</source>
        <translation>容量記錄管理 (Gauge)</translation>
    </message>
    <message>
        <source>离线记录管理 (Record)</source>
        <translation>離線記錄管理 (Record)</translation>
    </message>
    <message>
        <source>离线数据保存间隔时间</source>
        <translation>離線資料儲存間隔時間</translation>
    </message>
    <message>
        <source>将5组存储合并为1组变为超长时间记录通道</source>
        <translation>將5組儲存合併為1組變為超長時間記錄通道</translation>
    </message>
    <message>
        <source>提示:每组最大记录为2560个测量点,当合并通道后,可以变为一个12800测量点的独立通道,即5 X 2560</source>
        <translation>提示:每組最大記錄為2560個測量點,當合併通道後,可以變為一個12800測量點的獨立通道,即5 X 2560</translation>
    </message>
    <message>
        <source>离线记录运行规则 (Run rules)</source>
        <translation>離線記錄執行規則 (Run rules)</translation>
    </message>
    <message>
        <source>电流大于设置值自动开始或继续记录</source>
        <translation>電流大於設定值自動開始或繼續記錄</translation>
    </message>
    <message>
        <source>启动电流 Atuo Run (mA)</source>
        <translation>啟動電流 Atuo Run (mA)</translation>
    </message>
    <message>
        <source>电流小于设置值自动停止记录</source>
        <translation>電流小於設定值自動停止記錄</translation>
    </message>
    <message>
        <source>停止电流 Auto Stop (mA)</source>
        <translation>停止電流 Auto Stop (mA)</translation>
    </message>
    <message>
        <source>自动停止记录时间限制</source>
        <translation>自動停止記錄時間限制</translation>
    </message>
    <message>
        <source>结束时间 Stop time (H)</source>
        <translation>結束時間 Stop time (H)</translation>
    </message>
    <message>
        <source>屏幕 (Screen)</source>
        <translation>螢幕 (Screen)</translation>
    </message>
    <message>
        <source>屏幕亮度 
Brightness level</source>
        <translation>螢幕亮度 
Brightness level</translation>
    </message>
    <message>
        <source>屏幕保护 Saver</source>
        <translation>螢幕保護 Saver</translation>
    </message>
    <message>
        <source>进入待机时间 Sleep</source>
        <translation>進入待機時間 Sleep</translation>
    </message>
    <message>
        <source>主界面刷新速度 Refresh rate</source>
        <translation>主介面刷新速度 Refresh rate</translation>
    </message>
    <message>
        <source>曲线刷新速度</source>
        <translation>曲線刷新速度</translation>
    </message>
    <message>
        <source>波形显示类型</source>
        <translation>波形顯示類型</translation>
    </message>
    <message>
        <source>只显示电压</source>
        <translation>只顯示電壓</translation>
    </message>
    <message>
        <source>只显示电流</source>
        <translation>只顯示電流</translation>
    </message>
    <message>
        <source>电压+电流</source>
        <translation>電壓+電流</translation>
    </message>
    <message>
        <source>降低滚动频率</source>
        <translation>降低捲動頻率</translation>
    </message>
    <message>
        <source>模拟E-Marker 5A插头(Bate)</source>
        <translation>模擬E-Marker 5A插頭(Bate)</translation>
    </message>
    <message>
        <source>开启后可以免5A线触发大于3A的PD充电器,但开启后会影响带E-Marker IC的数据线,部分充电器有效</source>
        <translation>開啟後可以免5A線觸發大於3A的PD充電器,但開啟後會影響帶E-Marker IC的資料線,部分充電器有效</translation>
    </message>
    <message>
        <source>恢复出厂设置 (Factory Reset)</source>
        <translation>恢復出廠設定 (Factory Reset)</translation>
    </message>
    <message>
        <source>恢复所有默认值</source>
        <translation>恢復所有預設值</translation>
    </message>
    <message>
        <source>提示:恢复后校准数据不会丢失,反而当误操作后仪表参数可以通过此键回到最初状态</source>
        <translation>提示:恢復後校準資料不會遺失,反而當誤操作後儀表參數可以透過此鍵回到最初狀態</translation>
    </message>
    <message>
        <source>保存 Save</source>
        <translation>儲存 Save</translation>
    </message>
    <message>
        <source>取消 Cancel</source>
        <translation>取消 Cancel</translation>
    </message>
    <message>
        <source>VOLTHOUND已经恢复到出厂状态!</source>
        <translation>VOLTHOUND已經恢復到出廠狀態!</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>失敗</translation>
    </message>
    <message>
        <source>正在恢复...</source>
        <translation>正在恢復...</translation>
    </message>
</context>
<context>
    <name>CalibrationDialog</name>
    <message>
        <source>仪表校准</source>
        <translation>儀表校準</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>電壓(V)</translation>
    </message>
    <message>
        <source>电流(A)</source>
        <translation>電流(A)</translation>
    </message>
    <message>
        <source>电压增益</source>
        <translation>電壓增益</translation>
    </message>
    <message>
        <source>电流增益</source>
        <translation>電流增益</translation>
    </message>
    <message>
        <source>电流零点(A)</source>
        <translation>電流零點(A)</translation>
    </message>
    <message>
        <source>温度基准</source>
        <translation>溫度基準</translation>
    </message>
    <message>
        <source>温漂</source>
        <translation>溫漂</translation>
    </message>
    <message>
        <source>外部参考基准</source>
        <translation>外部參考基準</translation>
    </message>
    <message>
        <source>仪表内部数据</source>
        <translation>儀表內部資料</translation>
    </message>
    <message>
        <source>校准电压</source>
        <translation>校準電壓</translation>
    </message>
    <message>
        <source>校准电流</source>
        <translation>校準電流</translation>
    </message>
    <message>
        <source>电流置零</source>
        <translation>電流歸零</translation>
    </message>
    <message>
        <source>读取参数</source>
        <translation>讀取參數</translation>
    </message>
    <message>
        <source>读写备份区</source>
        <translation>讀寫備份區</translation>
    </message>
    <message>
        <source>非专业人士勿乱点,准备好6位
台表和超高精度电压源,电流源</source>
        <translation>非專業人士勿亂點,準備好6位
臺表和超高精度電壓源,電流源</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>套用</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>已保存</source>
        <translation>已儲存</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>失敗</translation>
    </message>
    <message>
        <source>正在保存</source>
        <translation>正在儲存</translation>
    </message>
    <message>
        <source>输入错误提示</source>
        <translation>輸入錯誤提示</translation>
    </message>
</context>
</TS>
