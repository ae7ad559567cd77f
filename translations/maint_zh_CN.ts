<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>MeterSettingsDialog</name>
    <message>
        <source>仪表参数设置</source>
        <translation>仪表参数设置</translation>
    </message>
    <message>
        <source>开始记录</source>
        <translation>开始记录</translation>
    </message>
    <message>
        <source>停止记录</source>
        <translation>停止记录</translation>
    </message>
    <message>
        <source>删除数据</source>
        <translation>删除数据</translation>
    </message>
    <message>
        <source>删除全部</source>
        <translation>删除全部</translation>
    </message>
    <message>
        <source>提示:双击选项可在电脑上绘制曲线</source>
        <translation>提示:双击选项可在电脑上绘制曲线</translation>
    </message>
    <message>
        <source>容量记录管理 (Gauge)</source>
        <translation>容量记录管理 (Gauge)</translation>
    </message>
    <message>
        <source>离线记录管理 (Record)</source>
        <translation>离线记录管理 (Record)</translation>
    </message>
    <message>
        <source>离线数据保存间隔时间</source>
        <translation>离线数据保存间隔时间</translation>
    </message>
    <message>
        <source>将5组存储合并为1组变为超长时间记录通道</source>
        <translation>将5组存储合并为1组变为超长时间记录通道</translation>
    </message>
    <message>
        <source>提示:每组最大记录为2560个测量点,当合并通道后,可以变为一个12800测量点的独立通道,即5 X 2560</source>
        <translation>提示:每组最大记录为2560个测量点,当合并通道后,可以变为一个12800测量点的独立通道,即5 X 2560</translation>
    </message>
    <message>
        <source>离线记录运行规则 (Run rules)</source>
        <translation>离线记录运行规则 (Run rules)</translation>
    </message>
    <message>
        <source>电流大于设置值自动开始或继续记录</source>
        <translation>电流大于设置值自动开始或继续记录</translation>
    </message>
    <message>
        <source>启动电流 Atuo Run (mA)</source>
        <translation>启动电流 Atuo Run (mA)</translation>
    </message>
    <message>
        <source>电流小于设置值自动停止记录</source>
        <translation>电流小于设置值自动停止记录</translation>
    </message>
    <message>
        <source>停止电流 Auto Stop (mA)</source>
        <translation>停止电流 Auto Stop (mA)</translation>
    </message>
    <message>
        <source>自动停止记录时间限制</source>
        <translation>自动停止记录时间限制</translation>
    </message>
    <message>
        <source>结束时间 Stop time (H)</source>
        <translation>结束时间 Stop time (H)</translation>
    </message>
    <message>
        <source>屏幕 (Screen)</source>
        <translation>屏幕 (Screen)</translation>
    </message>
    <message>
        <source>屏幕亮度 
Brightness level</source>
        <translation>屏幕亮度 
Brightness level</translation>
    </message>
    <message>
        <source>屏幕保护 Saver</source>
        <translation>屏幕保护 Saver</translation>
    </message>
    <message>
        <source>进入待机时间 Sleep</source>
        <translation>进入待机时间 Sleep</translation>
    </message>
    <message>
        <source>主界面刷新速度 Refresh rate</source>
        <translation>主界面刷新速度 Refresh rate</translation>
    </message>
    <message>
        <source>曲线刷新速度</source>
        <translation>曲线刷新速度</translation>
    </message>
    <message>
        <source>波形显示类型</source>
        <translation>波形显示类型</translation>
    </message>
    <message>
        <source>只显示电压</source>
        <translation>只显示电压</translation>
    </message>
    <message>
        <source>只显示电流</source>
        <translation>只显示电流</translation>
    </message>
    <message>
        <source>电压+电流</source>
        <translation>电压+电流</translation>
    </message>
    <message>
        <source>降低滚动频率</source>
        <translation>降低滚动频率</translation>
    </message>
    <message>
        <source>模拟E-Marker 5A插头(Bate)</source>
        <translation>模拟E-Marker 5A插头(Bate)</translation>
    </message>
    <message>
        <source>开启后可以免5A线触发大于3A的PD充电器,但开启后会影响带E-Marker IC的数据线,部分充电器有效</source>
        <translation>开启后可以免5A线触发大于3A的PD充电器,但开启后会影响带E-Marker IC的数据线,部分充电器有效</translation>
    </message>
    <message>
        <source>恢复出厂设置 (Factory Reset)</source>
        <translation>恢复出厂设置 (Factory Reset)</translation>
    </message>
    <message>
        <source>恢复所有默认值</source>
        <translation>恢复所有默认值</translation>
    </message>
    <message>
        <source>提示:恢复后校准数据不会丢失,反而当误操作后仪表参数可以通过此键回到最初状态</source>
        <translation>提示:恢复后校准数据不会丢失,反而当误操作后仪表参数可以通过此键回到最初状态</translation>
    </message>
    <message>
        <source>保存 Save</source>
        <translation>保存 Save</translation>
    </message>
    <message>
        <source>取消 Cancel</source>
        <translation>取消 Cancel</translation>
    </message>
    <message>
        <source>VOLTHOUND已经恢复到出厂状态!</source>
        <translation>VOLTHOUND已经恢复到出厂状态!</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>正在恢复...</source>
        <translation>正在恢复...</translation>
    </message>
</context>
<context>
    <name>CalibrationDialog</name>
    <message>
        <source>仪表校准</source>
        <translation>仪表校准</translation>
    </message>
    <message>
        <source>电压(V)</source>
        <translation>电压(V)</translation>
    </message>
    <message>
        <source>电流(A)</source>
        <translation>电流(A)</translation>
    </message>
    <message>
        <source>电压增益</source>
        <translation>电压增益</translation>
    </message>
    <message>
        <source>电流增益</source>
        <translation>电流增益</translation>
    </message>
    <message>
        <source>电流零点(A)</source>
        <translation>电流零点(A)</translation>
    </message>
    <message>
        <source>温度基准</source>
        <translation>温度基准</translation>
    </message>
    <message>
        <source>温漂</source>
        <translation>温漂</translation>
    </message>
    <message>
        <source>外部参考基准</source>
        <translation>外部参考基准</translation>
    </message>
    <message>
        <source>仪表内部数据</source>
        <translation>仪表内部数据</translation>
    </message>
    <message>
        <source>校准电压</source>
        <translation>校准电压</translation>
    </message>
    <message>
        <source>校准电流</source>
        <translation>校准电流</translation>
    </message>
    <message>
        <source>电流置零</source>
        <translation>电流置零</translation>
    </message>
    <message>
        <source>读取参数</source>
        <translation>读取参数</translation>
    </message>
    <message>
        <source>读写备份区</source>
        <translation>读写备份区</translation>
    </message>
    <message>
        <source>非专业人士勿乱点,准备好6位
台表和超高精度电压源,电流源</source>
        <translation>非专业人士勿乱点,准备好6位
台表和超高精度电压源,电流源</translation>
    </message>
    <message>
        <source>应用</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>已保存</source>
        <translation>已保存</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>正在保存</source>
        <translation>正在保存</translation>
    </message>
    <message>
        <source>输入错误提示</source>
        <translation>输入错误提示</translation>
    </message>
</context>
</TS>
