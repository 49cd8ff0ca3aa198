import type { ComponentChildren } from "preact";
import { useState } from "preact/hooks";
import { getSavedConnection, type ClientStatus, type Connection } from "../commands";
import { Button } from "../controls/Button";
import { Icon } from "../controls/Icon";
import { Notice, TaskNotice } from "../controls/Notice";
import { Pane, Pending, Row } from "../controls/Pane";
import { workOf, type Client } from "../state/clients";
import { planConnection, planSavedConnection, writtenAddressOf, type Plan } from "../state/connecting";
import { useQuery } from "../state/query";
import { ConnectionFields, connectionOf, draftOf } from "./ConnectionFields";

interface Props {
  client: Client;
  status: ClientStatus;
  onClose: () => void;
}

/** The key is read when this view opens, and is forgotten with it. */
export function ConnectView({ desktop, ...props }: Props & { desktop: Client }) {
  const saved = useQuery(getSavedConnection);
  // Claude Code's own step follows the two of Claude Desktop's form, once that has been written.
  const [detoured, setDetoured] = useState(false);
  if (saved.loading) {
    return (
      <Step {...props} about="正在读取已保存的连接">
        <Pending query={saved} />
      </Step>
    );
  }

  const steps = { ...props, saved: saved.value ?? null };
  const failure = saved.failure && <Notice failed message={saved.failure} />;
  return props.client.id === "claude-code" ? (
    <FromSaved
      {...steps}
      desktop={desktop}
      detoured={detoured}
      onSaved={(written) => {
        if (written) setDetoured(true);
        void saved.reload();
      }}
    >
      {failure}
    </FromSaved>
  ) : (
    <FromForm {...steps}>{failure}</FromForm>
  );
}

type StepsProps = Props & { saved: Connection | null; children: ComponentChildren };

interface FormProps extends StepsProps {
  startFrom?: ClientStatus;
  /** Of the whole way, when the form is a detour. */
  steps?: number;
  onDone?: () => void;
}

function FromForm({ saved, startFrom, steps = 2, onDone, children, ...props }: FormProps) {
  const { client, status } = props;
  const [draft, setDraft] = useState(draftOf(startFrom ?? status, saved));
  const [plan, setPlan] = useState<Plan>();
  if (plan) {
    const about = `第 2 步，共 ${steps} 步：确认修改`;
    return <PlanStep {...props} about={about} plan={plan} onBack={() => setPlan(undefined)} onDone={onDone} />;
  }

  const connection = connectionOf(draft);
  const preview =
    connection &&
    (() => client.task.run("preview", "正在生成预览…", () => planConnection(status, connection).then(setPlan)));
  return (
    <Step {...props} about={`第 1 步，共 ${steps} 步：填写连接信息`} submit={{ label: "预览修改", action: preview }}>
      {children}
      <ConnectionFields draft={draft} onChange={setDraft} />
    </Step>
  );
}

interface SavedProps extends StepsProps {
  desktop: Client;
  detoured: boolean;
  /** Whether Claude Desktop's form was written, or left. */
  onSaved: (written: boolean) => void;
}

/** Only connecting another client saves a connection. Claude Desktop has the same protocol and models. */
function FromSaved({ desktop, detoured, onSaved, ...steps }: SavedProps) {
  const { saved, children, ...props } = steps;
  const [inForm, setInForm] = useState(false);
  const desktopStatus = desktop.status.value;

  if (inForm && desktopStatus) {
    const startFrom = props.status.configured ? props.status : desktopStatus;
    // Reading the saved connection again also starts this view afresh.
    return (
      <FromForm
        client={desktop}
        status={desktopStatus}
        startFrom={startFrom}
        saved={saved}
        steps={3}
        onClose={() => onSaved(false)}
        onDone={() => onSaved(true)}
      >
        <p class="remark">
          这里填写的连接也会写入 Claude Desktop 的配置库并启用（无需安装它，之后可以单独断开），完成后回来继续连接
          Claude Code。
          {desktopStatus.configured && (
            <strong>
              Claude Desktop 现有的连接（{writtenAddressOf(desktop.id, desktopStatus.apiBase ?? "")}）会被替换。
            </strong>
          )}
        </p>
      </FromForm>
    );
  }

  function openForm() {
    desktop.task.dismiss();
    if (!desktopStatus) void desktop.detect();
    setInForm(true);
  }

  const detour = (
    <div class="card">
      <Row
        badge={<Icon glyph="link" />}
        title={saved ? "使用的是最近保存的连接" : "还没有保存的连接"}
        text={desktop.status.failure ?? "新的连接在 Claude Desktop 的表单中填写，也会写入它的配置。"}
        progress={desktop.task.busy}
        buttons={
          <Button look={saved ? "plain" : "primary"} blocked={desktop.blocked} onClick={openForm}>
            {saved ? "改用其他连接" : "填写连接信息"}
          </Button>
        }
      >
        {desktop.task.busy && <p class="remark">{`${workOf(desktop)}，完成后才能填写连接信息。`}</p>}
      </Row>
    </div>
  );
  if (saved) {
    return (
      <PlanStep
        {...props}
        about={detoured ? "第 3 步，共 3 步：确认修改" : "使用已保存的连接"}
        plan={planSavedConnection(props.status, saved)}
      >
        {detour}
      </PlanStep>
    );
  }
  return (
    <Step {...props} about="使用已保存的连接">
      {children}
      {detour}
    </Step>
  );
}

interface PlanProps extends Props {
  about: string;
  plan: Plan;
  onBack?: () => void;
  /** After the plan is carried out. By default the view closes. */
  onDone?: () => void;
  children?: ComponentChildren;
}

function PlanStep({ plan, onBack, onDone, children, ...props }: PlanProps) {
  async function confirm() {
    if (await props.client.connect(plan)) (onDone ?? props.onClose)();
    else onBack?.();
  }

  return (
    <Step {...props} submit={{ label: "确认写入", action: confirm }} onBack={onBack}>
      <div class="card plan">
        <h2>将要做的修改</h2>
        <ul>
          {plan.actions.map((action) => (
            <li>
              <Icon glyph="check" />
              {action}
            </li>
          ))}
        </ul>
        <dl class="facts">
          <dt>写入位置</dt>
          <dd>{plan.configPath}</dd>
          {plan.backupPath && [<dt>原件备份</dt>, <dd>{plan.backupPath}</dd>]}
        </dl>
      </div>
      {children}
    </Step>
  );
}

interface StepProps extends Props {
  about: string;
  /** Without an action, the step is not complete yet. */
  submit?: { label: string; action?: () => unknown };
  onBack?: () => void;
  children: ComponentChildren;
}

function Step({ client: { id, name, task, blocked, waitsFor }, about, submit, onBack, onClose, children }: StepProps) {
  function onSubmit(event: Event) {
    event.preventDefault();
    submit?.action?.();
  }

  const footer = (
    <>
      {waitsFor && <p class="remark">{waitsFor}</p>}
      <TaskNotice task={task} />
      <div class="buttons">
        <Button look={submit ? "quiet" : "plain"} blocked={task.busy} onClick={onClose}>
          {submit ? "取消" : "返回"}
        </Button>
        {onBack && (
          <Button blocked={task.busy} onClick={onBack}>
            上一步
          </Button>
        )}
        {submit && (
          <Button look="primary" blocked={blocked || !submit.action}>
            {task.busy?.detail ?? submit.label}
          </Button>
        )}
      </div>
    </>
  );
  return (
    <form class="contents" onSubmit={onSubmit}>
      <Pane glyph={id} title={`连接 ${name}`} about={about} footer={footer}>
        {children}
      </Pane>
    </form>
  );
}
