<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>MeterSettingsDialog</name>
    <message>
        <source>仪表参数设置</source>
        <translation>Meter Settings</translation>
    </message>
    <message>
        <source>开始记录</source>
        <translation>Start recording</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>Stop recording</translation>
    </message>
    <message>
        <source>删除数据</source>
        <translation>Delete data</translation>
    </message>
    <message>
        <source>删除全部</source>
        <translation>Delete all</translation>
    </message>
    <message>
        <source>提示:双击选项可在电脑上绘制曲线</source>
        <translation>Tip: double-click an entry to draw its curve on the PC</translation>
    </message>
    <message>
        <source>容量记录管理 (Gauge)</source>
        <translation>Capacity records (Gauge)</translation>
    </message>
    <message>
        <source>离线记录管理 (Record)</source>
        <translation>Offline records (Record)</translation>
    </message>
    <message>
        <source>离线数据保存间隔时间</source>
        <translation>Offline save interval</translation>
    </message>
    <message>
        <source>将5组存储合并为1组变为超长时间记录通道</source>
        <translation>Merge the 5 groups into one very long recording channel</translation>
    </message>
    <message>
        <source>提示:每组最大记录为2560个测量点,当合并通道后,可以变为一个12800测量点的独立通道,即5 X 2560</source>
        <translation>Tip: each group holds up to 2560 points; merged, they form one channel of 12800 points (5 X 2560)</translation>
    </message>
    <message>
        <source>离线记录运行规则 (Run rules)</source>
        <translation>Offline recording rules (Run rules)</translation>
    </message>
    <message>
        <source>电流大于设置值自动开始或继续记录</source>
        <translation>Start or continue recording above the set current</translation>
    </message>
    <message>
        <source>启动电流 Atuo Run (mA)</source>
        <translation>Auto Run current (mA)</translation>
    </message>
    <message>
        <source>电流小于设置值自动停止记录</source>
        <translation>Stop recording below the set current</translation>
    </message>
    <message>
        <source>停止电流 Auto Stop (mA)</source>
        <translation>Auto Stop current (mA)</translation>
    </message>
    <message>
        <source>自动停止记录时间限制</source>
        <translation>Time limit for recording</translation>
    </message>
    <message>
        <source>结束时间 Stop time (H)</source>
        <translation>Stop time (H)</translation>
    </message>
    <message>
        <source>屏幕 (Screen)</source>
        <translation>Screen</translation>
    </message>
    <message>
        <source>屏幕亮度 
Brightness level</source>
        <translation>Brightness level</translation>
    </message>
    <message>
        <source>屏幕保护 Saver</source>
        <translation>Screen saver</translation>
    </message>
    <message>
        <source>进入待机时间 Sleep</source>
        <translation>Sleep</translation>
    </message>
    <message>
        <source>主界面刷新速度 Refresh rate</source>
        <translation>Refresh rate</translation>
    </message>
    <message>
        <source>曲线刷新速度</source>
        <translation>Curve refresh rate</translation>
    </message>
    <message>
        <source>波形显示类型</source>
        <translation>Waveform type</translation>
    </message>
    <message>
        <source>只显示电压</source>
        <translation>Voltage only</translation>
    </message>
    <message>
        <source>只显示电流</source>
        <translation>Current only</translation>
    </message>
    <message>
        <source>电压+电流</source>
        <translation>Voltage + current</translation>
    </message>
    <message>
        <source>降低滚动频率</source>
        <translation>Slower scrolling</translation>
    </message>
    <message>
        <source>模拟E-Marker 5A插头(Bate)</source>
        <translation>E-Marker 5A plug emulation (Beta)</translation>
    </message>
    <message>
        <source>开启后可以免5A线触发大于3A的PD充电器,但开启后会影响带E-Marker IC的数据线,部分充电器有效</source>
        <translation>Lets PD chargers deliver more than 3 A without a 5 A cable, but disturbs cables with an E-Marker IC; works with some chargers</translation>
    </message>
    <message>
        <source>恢复出厂设置 (Factory Reset)</source>
        <translation>Factory Reset</translation>
    </message>
    <message>
        <source>恢复所有默认值</source>
        <translation>Restore all defaults</translation>
    </message>
    <message>
        <source>提示:恢复后校准数据不会丢失,反而当误操作后仪表参数可以通过此键回到最初状态</source>
        <translation>Tip: the calibration survives the reset; after a wrong setting this key brings the meter back to its initial state</translation>
    </message>
    <message>
        <source>保存 Save</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消 Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>VOLTHOUND已经恢复到出厂状态!</source>
        <translation>VOLTHOUND has been restored to its factory state!</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>正在恢复...</source>
        <translation>Restoring...</translation>
    </message>
</context>
<context>
    <name>CalibrationDialog</name>
    <message>
        <source>仪表校准</source>
        <translation>Meter Calibration</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>Voltage (V)</translation>
    </message>
    <message>
        <source>电流(A)</source>
        <translation>Current (A)</translation>
    </message>
    <message>
        <source>电压增益</source>
        <translation>Voltage gain</translation>
    </message>
    <message>
        <source>电流增益</source>
        <translation>Current gain</translation>
    </message>
    <message>
        <source>电流零点(A)</source>
        <translation>Current zero (A)</translation>
    </message>
    <message>
        <source>温度基准</source>
        <translation>Temperature reference</translation>
    </message>
    <message>
        <source>温漂</source>
        <translation>Temperature drift</translation>
    </message>
    <message>
        <source>外部参考基准</source>
        <translation>External reference</translation>
    </message>
    <message>
        <source>仪表内部数据</source>
        <translation>Meter internal data</translation>
    </message>
    <message>
        <source>校准电压</source>
        <translation>Calibrate voltage</translation>
    </message>
    <message>
        <source>校准电流</source>
        <translation>Calibrate current</translation>
    </message>
    <message>
        <source>电流置零</source>
        <translation>Zero current</translation>
    </message>
    <message>
        <source>读取参数</source>
        <translation>Read parameters</translation>
    </message>
    <message>
        <source>读写备份区</source>
        <translation>Read/write backup area</translation>
    </message>
    <message>
        <source>非专业人士勿乱点,准备好6位
台表和超高精度电压源,电流源</source>
        <translation>Not for non-professionals: prepare a 6-digit
bench meter and precise voltage and current sources</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>已保存</source>
        <translation>Saved</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>正在保存</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>输入错误提示</source>
        <translation>Input error</translation>
    </message>
</context>
</TS>
